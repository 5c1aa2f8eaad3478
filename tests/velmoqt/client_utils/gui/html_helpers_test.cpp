#include "client_utils/gui/html_helpers.h"

#include "gui_test_support.h"

#include <gtest/gtest.h>

using namespace ClientUtils;

namespace {

TEST(PastedHtml, MarkersAreFoundCaseSensitively)
{
    const struct {
        const char* html;
        bool word;
        bool dataImage;
        bool imgSrc;
    } cases[] = {
        {R"(<p class="MsoNormal">Hi</p>)", true, false, false},
        {R"(<p class=MsoNormal>Hi</p>)", false, false, false},
        {R"(<p class="msonormal">Hi</p>)", false, false, false},
        {R"(<img src="data:image/png;base64,AAAA">)", false, true, true},
        {R"(<IMG SRC="DATA:IMAGE/png">)", false, false, false},
        {R"(<img  src="a.png">)", false, false, false},
        {"", false, false, false},
    };
    for (const auto& c : cases) {
        const QString html = QString::fromUtf8(c.html);
        EXPECT_EQ(IsWordHtml(html), c.word) << c.html;
        EXPECT_EQ(HasDataImage(html), c.dataImage) << c.html;
        EXPECT_EQ(HasImgSrc(html), c.imgSrc) << c.html;
    }
}

TEST(PastedHtml, TablesAreFoundInWhatTheXmlReaderGetsThrough)
{
    const struct {
        const char* html;
        bool table;
    } cases[] = {
        {"<html><body><table><tr><td>1</td></tr></table></body></html>", true},
        {"<div><p>x</p><div><table/></div></div>", true},
        {"<meta charset='utf-8'><table><tr><td>1</td></tr></table>", true}, // as browsers paste it
        {"<html><body><p>no table</p></body></html>", false},
        {"<TABLE><TR><TD>1</TD></TR></TABLE>", false},
        {"<p>table</p>", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HasHtmlTable(QString::fromUtf8(c.html)), c.table) << c.html;
    }
}

TEST(SysFaceSources, FileSourcesBecomeResourcesAgain)
{
    QString html = QStringLiteral(R"(<img src="file:///home/u/image/vmSysFace_smile##.png"/>)"
                                  R"(<p>and</p><img src="file:///home/u/image/vmSysFace_smile##.png"/>)");
    ConvertSysFaceFileSrcToQrc(html);
    EXPECT_EQ(html, QStringLiteral(R"(<img src=":/sysface/smile.png"/><p>and</p><img src=":/sysface/smile.png"/>)"));

    // The encoded form, behind an unrelated picture whose source stays as it is.
    html = QStringLiteral(R"(<img src="file:///a/photo.jpg"/> text <img src="file:///i/vmSysFace_66_Lips%23%23.png"/>)");
    ConvertSysFaceFileSrcToQrc(html);
    EXPECT_EQ(html, QStringLiteral(R"(<img src="file:///a/photo.jpg"/> text <img src=":/sysface/66_Lips.png"/>)"));

    html = QStringLiteral(R"(<img src="file:///a/photo.png"/>)");
    ConvertSysFaceFileSrcToQrc(html);
    EXPECT_EQ(html, QStringLiteral(R"(<img src="file:///a/photo.png"/>)"));
}

} // namespace
