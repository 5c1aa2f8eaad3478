// Every resource path the product's sources spell out is in the program's resources: a missing one
// shows as an empty place where a picture belongs. The sources are read where they stand, so a path
// added anywhere is checked without a list to keep; paths put together at run time are out of reach.

#include "test_support.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMovie>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <set>

// The feature libraries register their pictures when their first window opens; the program may open
// any of them. (Q_INIT_RESOURCE only works outside a namespace.)
static void RegisterFeatureResources()
{
    Q_INIT_RESOURCE(im_wnd);
    Q_INIT_RESOURCE(msg_list);
    Q_INIT_RESOURCE(picker);
    Q_INIT_RESOURCE(sms_wnd);
}

namespace {

// A path in double or single quotes (also the escaped quotes of markup inside a string), in a style
// sheet's url(), or as the text of a .ui element. "qrc:" in front names the same resource. A path
// cut short by an argument ("%1"), a placeholder ("<name>") or a regular expression matches none of
// the forms, being built at run time; one with "..." is a comment's shorthand for a family.
QStringList ResourcePathsIn(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(R"re("(?:qrc)?(:/+[^"'()<>%\s\\]*)\\?")re"
                                                           R"re(|'(?:qrc)?(:/+[^"'()<>%\s\\]*)')re"
                                                           R"re(|url\((?:qrc)?(:/+[^"'()<>%\s\\]*)\))re"
                                                           R"re(|>(?:qrc)?(:/+[^"'()<>%\s\\]*)<)re"));
    static const QRegularExpression slashes(QStringLiteral("^:/+"));
    QStringList paths;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        for (int group = 1; group <= 4; ++group) {
            if (match.capturedStart(group) >= 0 && !match.captured(group).contains(QLatin1String("..."))) {
                // "qrc:///x" is ":/x".
                paths << match.captured(group).replace(slashes, QStringLiteral(":/"));
            }
        }
    }
    return paths;
}

TEST(ProductResources, TheScanReadsEachFormAPathTakesAndSkipsBuiltOnes)
{
    const struct {
        const char* source;
        QStringList paths;
    } cases[] = {
        {R"(QPixmap(QStringLiteral(":/im_wnd/ic.png")))", {":/im_wnd/ic.png"}},
        {R"(QIcon(':/images/logo.jpg'))", {":/images/logo.jpg"}},
        {R"(QLabel#loadingLabel{image:url(:/im_wnd/22000_031.gif);})", {":/im_wnd/22000_031.gif"}},
        {R"("border-image:url(\":/im_wnd/20000_003@1x.png\") 0 0 16 0;")", {":/im_wnd/20000_003@1x.png"}},
        {R"("<img src=\":/main_wnd/20000b_059.png\"/> %1")", {":/main_wnd/20000b_059.png"}},
        {R"(<iconset><normaloff>:/common_res/200_001.png</normaloff></iconset>)", {":/common_res/200_001.png"}},
        {R"(load(QUrl("qrc:/login/index.html")); src="qrc:///qtwebchannel/qwebchannel.js")",
         {":/login/index.html", ":/qtwebchannel/qwebchannel.js"}},
        {R"(a("x", ":/qss/menu/menu.qss", "y", ":/qss/checkbox/checkbox.qss"))",
         {":/qss/menu/menu.qss", ":/qss/checkbox/checkbox.qss"}},
        // Built at run time, or no resource at all.
        {R"(QStringLiteral(":/sysface/%1.png").arg(name))", {}},
        {R"(// ":/translations/app_<suffix>.qm")", {}},
        {R"(// ":/im_wnd/..." icon of the file's type)", {}},
        {R"(QRegularExpression(":/sysface/([A-Za-z0-9_]+)\\.png"))", {}},
        {R"(CommonRes("200_023.png"); QUrl("https://example.com:8443/a"); "C:/Users")", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ResourcePathsIn(QString::fromUtf8(c.source)), c.paths) << c.source;
    }
}

TEST(ProductResources, EveryPathTheSourcesNameIsInTheResources)
{
    RegisterFeatureResources();
    const QString root = velmo::test::SourceDir();
    ASSERT_FALSE(root.isEmpty()) << "VELMO_TEST_SOURCE_DIR names the source tree";
    // path -> where it is named (the first place, for the message)
    std::map<QString, QString> named;
    for (const char* folder : {"velmoqt", "framix", "inputagent", "zrapi"}) {
        const QString dir = root + QLatin1Char('/') + QLatin1String(folder);
        ASSERT_TRUE(QFileInfo(dir).isDir()) << dir.toStdString();
        QDirIterator files(dir,
                           {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.qss"), QStringLiteral("*.ui"),
                            QStringLiteral("*.qml"), QStringLiteral("*.html"), QStringLiteral("*.js")},
                           QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
            const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
            for (int i = 0; i < lines.size(); ++i) {
                for (const QString& path : ResourcePathsIn(lines.at(i))) {
                    named.emplace(path, QStringLiteral("%1:%2").arg(file.fileName().mid(root.size() + 1)).arg(i + 1));
                }
            }
        }
    }
    // The scan reads the product's code and its style sheet files (the title bar's buttons are named
    // only in one).
    ASSERT_EQ(named.count(QStringLiteral(":/qss/button/button_type1.qss")), 1u);
    ASSERT_EQ(named.count(QStringLiteral(":/im_wnd/20000_005_s16.gif")), 1u);
    ASSERT_EQ(named.count(QStringLiteral(":/common_res/100b_004.png")), 1u);

    const std::set<QString> pictures = {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                        QStringLiteral("bmp"), QStringLiteral("ico")};
    // The title bar gives its logo label an icon of its own from a path no resource holds, so that
    // the label shows the window's icon once the window has one.
    const std::set<QString> absentByDesign = {QStringLiteral(":/images/logo.jpg")};
    for (const auto& [path, where] : named) {
        if (absentByDesign.count(path)) {
            EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
            continue;
        }
        const QString suffix = QFileInfo(path).suffix().toLower();
        QString fault;
        if (!QFile::exists(path)) {
            fault = QStringLiteral("not in the resources");
        } else if (pictures.count(suffix) && QImage(path).isNull()) {
            fault = QStringLiteral("does not load as a picture");
        } else if (suffix == QLatin1String("gif")) {
            // The sources play their .gif files as movies: a still one would not move.
            QMovie movie(path);
            if (!movie.isValid()) {
                fault = QStringLiteral("does not load as a movie");
            } else if (movie.frameCount() < 2) {
                fault = QStringLiteral("has a single frame");
            }
        }
        if (!fault.isEmpty()) {
            ADD_FAILURE() << path.toStdString() << " (named in " << where.toStdString() << ") " << fault.toStdString();
        }
    }
}

} // namespace
