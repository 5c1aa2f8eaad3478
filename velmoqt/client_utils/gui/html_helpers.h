#pragma once

#include <QString>

// Tests of pasted HTML and the emoticon sources of copied HTML. All tests are case-sensitive.
// Any thread.

namespace ClientUtils {

// Emoticon files written for other programs ("...vmSysFace_<name>##.png", "##" possibly as
// "%23%23") become the resources ":/sysface/<name>.png" again.
void ConvertSysFaceFileSrcToQrc(QString& html);
// HTML copied from a word processor: class="MsoNormal".
bool IsWordHtml(const QString& html);
bool HasDataImage(const QString& html);
bool HasImgSrc(const QString& html);
// True when the text, read as an XML document from its UTF-8 bytes, has a "table" element. Parse
// errors are ignored: what was read before the first error counts (a browser's "<meta ...>" paste).
bool HasHtmlTable(const QString& html);

} // namespace ClientUtils
