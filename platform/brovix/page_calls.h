#pragma once

// The one way the client calls into a web page: a call of a page function runs only once the
// page's document defines that function. A call made earlier (the page not loaded yet, or loading
// another document) waits, in order with the page's other calls, and runs when a load of the page
// finishes; a page that has finished loading without the function drops the call (said on the
// logging category "brovix.pagecalls" at info level). So the page never sees a call to a function
// it has not defined yet. Main thread.

#include <QString>

class QWebEnginePage;

namespace PageCalls {

// script: one call, "Name(arguments);" or "object.name(arguments);", its arguments already
// literals. A script that is not a call of a named function runs as it is.
void Run(QWebEnginePage* page, const QString& script);

// The function a script calls ("" when it is not one call of a named function).
[[nodiscard]] QString CalledFunction(const QString& script);

// The script that runs a call only where its function is defined; it answers "ran", "wait" (the
// document is not complete) or "missing" (complete, without the function).
[[nodiscard]] QString Guarded(const QString& function, const QString& script);

} // namespace PageCalls
