/*
 * Makes a frameless fixed-size tool window whose one label gets its picture from a style sheet,
 * chosen once from the language code at construction.
 */
#include "qr_side_tip.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kWidth = 277;
constexpr int kHeight = 300;

} // namespace

CQrSideTip::CQrSideTip(QWidget* parent, const QString& langCode) : QDialog(parent)
{
    setObjectName(QStringLiteral("CQrSideTip"));
    setFixedSize(kWidth, kHeight);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(tr("QrTip"));

    auto* outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    outer->setContentsMargins(0, 0, 0, 0);
    auto* inner = new QVBoxLayout;
    inner->setObjectName(QStringLiteral("verticalLayout"));
    auto* label = new QLabel(this);
    // The style sheet selects the label by this name, so it must stay the same as the #label in
    // StyleSheetFor.
    label->setObjectName(QStringLiteral("label"));
    inner->addWidget(label);
    outer->addLayout(inner);

    setStyleSheet(StyleSheetFor(langCode));
}

QString CQrSideTip::StyleSheetFor(const QString& langCode)
{
    // Compared in lower case, so "zh-HK" and "zh-hk" both give the _hk picture; a code outside the
    // two cases, or an empty one, keeps the default picture.
    const QString code = langCode.toLower();
    QString picture = QStringLiteral(":/login_wnd/20000_007.png");
    if (code == QLatin1String("en-us")) {
        picture = QStringLiteral(":/login_wnd/20000_007_en.png");
    } else if (code == QLatin1String("zh-hk")) {
        picture = QStringLiteral(":/login_wnd/20000_007_hk.png");
    }
    return QStringLiteral("#label{background-image:url(%1);}").arg(picture);
}
