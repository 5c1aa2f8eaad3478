#include "user_texts.h"

#include <QCoreApplication>
#include <QTranslator>

#include "test_helpers.h"

#include <gtest/gtest.h>

using namespace ClientUtils;

namespace {

TEST(UserTexts, PresenceTextsAndIcons)
{
    struct Case {
        int state;
        const char* text;
        const char* icon;
        const char* highlighted;
        const char* badge;
    };
    const std::vector<Case> cases = {
        {0, "Offline", "10000_009", "10000_009", "10000_022"},
        {1, "Online", "10000_005", "10000_006", "10000_020"},
        {2, "Web Online", "10000_014", "10000_015", "10000_025"},
        {3, "VEZ Online", "10000_016", "10000_017", "10000_026"},
        {4, "Mobile Online", "10000_010", "10000_011", "10000_023"},
        {5, "Mobile Online", "10000_010", "10000_011", "10000_023"},
        {6, "", "10000_005", "10000_005", ""},
        {7, "Leave", "10000_007", "10000_008", "10000_021"},
        {8, "Leave", "10000_007", "10000_008", "10000_021"},
        {9, "Mac Online", "10000_012", "10000_013", "10000_033"},
        {10, "Leave", "10000_007", "10000_008", "10000_021"},
        {42, "", "10000_005", "10000_005", ""},
        {-1, "", "10000_005", "10000_005", ""},
    };
    const auto icon = [](const char* file) { return QStringLiteral(":/common_res/status/%1.png").arg(QLatin1String(file)); };
    for (const auto& c : cases) {
        EXPECT_EQ(GetStateText(c.state), QString::fromLatin1(c.text)) << c.state;
        EXPECT_EQ(GetStateIconPath(false, c.state), icon(c.icon)) << c.state;
        EXPECT_EQ(GetStateIconPath(true, c.state), icon(c.highlighted)) << c.state;
        EXPECT_EQ(GetStateBadgeIconPath(c.state, true), *c.badge ? icon(c.badge) : QString()) << c.state;
        EXPECT_EQ(HasStateBadge(c.state), c.state != 0 && c.state != 1) << c.state;
    }
    EXPECT_EQ(GetStateBadgeIconPath(1, false), QString());
    EXPECT_EQ(GetStateBadgeIconPath(0, false), icon("10000_022"));
    EXPECT_EQ(GetSessBadgeIconPath(), icon("10000_038"));
}

TEST(UserTexts, NameModes)
{
    const QString account = QStringLiteral("zhangsan");
    const QString name = QStringLiteral("张三");
    struct Case {
        int mode;
        QString account;
        QString name;
        QString expected;
    };
    const std::vector<Case> cases = {
        {0, account, name, QStringLiteral("张三 (zhangsan)")},
        {1, account, name, QStringLiteral("zhangsan (张三)")},
        {2, account, name, name},
        {3, account, name, account},
        {7, account, name, account},
        {0, account, QString(), QStringLiteral("zhangsan (zhangsan)")},
        {1, account, QString(), QStringLiteral("zhangsan (zhangsan)")},
        {2, account, QString(), account},
        {2, QString(), name, name},
        {0, QString(), name, QStringLiteral("张三 ()")},
        // Names written by others lose what would turn the text around them.
        {0, QStringLiteral("eve\u202e"), QStringLiteral("\u2067Eve\u2069"), QStringLiteral("Eve (eve)")},
        {1, QStringLiteral("\u200feve"), QString(), QStringLiteral("eve (eve)")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatUserName(c.mode, c.account, c.name), c.expected) << c.mode;
    }
    for (int mode : {0, 1, 2, 3, 7}) {
        EXPECT_EQ(FormatUserName(mode, QString(), QString()), QString()) << mode;
    }
}

TEST(UserTexts, ReceiptLabels)
{
    EXPECT_EQ(GetReceiptStateText(1, 0), QStringLiteral("All members have read"));
    EXPECT_EQ(GetReceiptStateText(11, 0), QStringLiteral("All members have read"));
    EXPECT_EQ(GetReceiptStateText(0, 0), QStringLiteral("Read"));
    EXPECT_EQ(GetReceiptStateText(11, 3), QStringLiteral("3 unread"));
    EXPECT_EQ(GetReceiptStateText(10, 3), QStringLiteral("Unread"));
}

class BrandNames final : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (QByteArray(context) != "Brand") {
            return QString();
        }
        return QStringLiteral("[%1]").arg(QLatin1String(source));
    }
    bool isEmpty() const override { return false; }
};

TEST(UserTexts, BrandNamesStayAsFirstTranslated)
{
    auto* translator = new BrandNames;
    QCoreApplication::installTranslator(translator);
    EXPECT_EQ(GetBrandName(0), QStringLiteral("[Velmo]"));
    EXPECT_EQ(GetBrandName(1), QStringLiteral("[VelmoEnOnly]"));
    EXPECT_EQ(GetBrandImName(2), QStringLiteral("[VelmoIMZhOnly]"));
    QCoreApplication::removeTranslator(translator);
    delete translator;
    EXPECT_EQ(GetBrandName(2), QStringLiteral("[VelmoZhOnly]"));
    EXPECT_EQ(GetBrandImName(0), QStringLiteral("[VelmoIM]"));
}

} // namespace
