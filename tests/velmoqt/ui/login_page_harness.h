#pragma once
// The real login page for the web tests: a driver that types and clicks in a page as a user would,
// and the page in a view of its own with its channel object.
#include "ui/login/login_channel_obj.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QVariant>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>

// Page script errors go to the test's output.
class ConsolePage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int line,
                                  const QString& source) override
    {
        qWarning().noquote() << source << line << message;
    }
};

// Drives a page in a web view as a user would, through scripts run in it. Main thread.
class PageDriver {
public:
    explicit PageDriver(QWebEngineView* view) : m_view(view) {}

    // Runs a script and returns its value (waits for it, with a deadline).
    QVariant Eval(const QString& script)
    {
        bool done = false;
        QVariant result;
        m_view->page()->runJavaScript(script, [&](const QVariant& v) { result = v; done = true; });
        static_cast<void>(QTest::qWaitFor([&] { return done; }, 10000));
        return result;
    }

    // Waits until the script evaluates to true.
    bool WaitFor(const QString& condition, int ms = 5000)
    {
        return QTest::qWaitFor([&] { return Eval(condition).toBool(); }, ms);
    }

    // Types into a field as a user would: the value changes and the page hears an input event.
    void Type(const QString& selector, const QString& text)
    {
        Eval(QStringLiteral("(function(){var e=document.querySelector(%1);e.focus();e.value=%2;"
                            "e.dispatchEvent(new Event('input'));})()")
                 .arg(Quote(selector), Quote(text)));
    }

    // Chooses an option of a drop-down list.
    void Choose(const QString& selector, const QString& value)
    {
        Eval(QStringLiteral("(function(){var e=document.querySelector(%1);e.value=%2;"
                            "e.dispatchEvent(new Event('change'));})()")
                 .arg(Quote(selector), Quote(value)));
    }

    void Click(const QString& selector)
    {
        Eval(QStringLiteral("document.querySelector(%1).click()").arg(Quote(selector)));
    }

    QString Text(const QString& selector)
    {
        return Eval(QStringLiteral("(function(){var e=document.querySelector(%1);return e?e.textContent.trim():null;})()")
                        .arg(Quote(selector)))
            .toString();
    }

    static QString Quote(const QString& text)
    {
        const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
        return QString::fromUtf8(json.mid(1, json.size() - 2));
    }

    static QJsonObject Object(const QString& json)
    {
        return QJsonDocument::fromJson(json.toUtf8()).object();
    }

    // Keeps a picture of the page, or of the widget holding it, as a build artefact:
    // <build>/screenshots/login/<name>@<scale>.png.
    void Screenshot(const QString& name, QWidget* whole = nullptr)
    {
        // two animation frames: the last change is painted
        Eval(QStringLiteral("window.__painted=false;requestAnimationFrame(function(){"
                            "requestAnimationFrame(function(){window.__painted=true;});})"));
        WaitFor(QStringLiteral("window.__painted === true && "
                               "Array.prototype.every.call(document.images, function (i) { return i.complete; })"));
        const QString dir = qEnvironmentVariable("VELMO_TEST_BINARY_DIR", QDir::tempPath()) +
                            QStringLiteral("/screenshots/login");
        QDir().mkpath(dir);
        const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
        (whole ? whole : static_cast<QWidget*>(m_view))
            ->grab()
            .save(dir + QLatin1Char('/') + name + QLatin1Char('@') + scale + QStringLiteral(".png"));
    }

private:
    QWebEngineView* m_view;
};

// The login page in a view of its own with the channel object and no window or controller.
class LoginPageHarness : public PageDriver {
public:
    LoginPageHarness() : PageDriver(&view)
    {
        view.setPage(new ConsolePage(&view));
        view.resize(400, 512);
        channel.registerObject(QStringLiteral("JsChannelObj"), &obj);
        view.page()->setWebChannel(&channel);
        QObject::connect(&obj, &LoginChannelObj::onRunScript, &view,
                         [this](const QString& script) { view.page()->runJavaScript(script); });
        view.show();
    }

    // Loads the page and waits for its "webReady".
    bool Load()
    {
        QSignalSpy ready(&obj, &LoginChannelObj::onWebReady);
        view.load(QUrl(QStringLiteral("qrc:/login/index.html")));
        return ready.wait(20000);
    }

    LoginChannelObj obj;
    QWebChannel channel;
    QWebEngineView view;
};
