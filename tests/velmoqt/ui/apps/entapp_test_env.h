#pragma once

// What the enterprise-app tests share: a loopback web server whose pages take the web channel,
// a main window that records what the manager asks of it, and a stand-in for the outside browser.

#include "ui/apps/ent_app_mgr_sub_controller.h"
#include "ui/shared/application_helpers.h"
#include "ui/apps/web_app_support.h"
#include "ui/web/notify_web_page.h"

#include <QFile>
#include <QHostAddress>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>
#include <memory>

namespace entapp_test {

constexpr int kWaitMs = 20000;

// The enterprise of these tests: the origins UseTestEnterprise names and those of the loopback pages
// alive (their 127.0.0.1 address; "localhost" and other ports are other origins).
struct TestEnterprise {
    QList<QUrl> named;
    QList<QUrl> pages;
    static TestEnterprise& Get()
    {
        static TestEnterprise enterprise;
        return enterprise;
    }
    void Apply() const { NotifyWebPage::SetEnterpriseOrigins(named + pages); }
};

inline void UseTestEnterprise(const QStringList& origins = {})
{
    TestEnterprise::Get().named.clear();
    for (const QString& origin : origins) {
        TestEnterprise::Get().named << QUrl(origin);
    }
    TestEnterprise::Get().Apply();
}

inline void LeaveTestEnterprise()
{
    TestEnterprise::Get().named.clear();
    TestEnterprise::Get().Apply();
}

// Serves every path with the same page; the page binds the channel and tells the client it is ready.
class LoopbackPages {
public:
    // enterprise false: pages of the same host on a port that is not the enterprise's.
    explicit LoopbackPages(QByteArray body = DefaultBody(), bool enterprise = true) : m_body(std::move(body))
    {
        m_server.listen(QHostAddress::LocalHost);
        if (enterprise) {
            TestEnterprise::Get().pages << QUrl(EnterpriseUrl());
            TestEnterprise::Get().Apply();
        }
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    socket->readAll();
                    socket->write("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: "
                                  + QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
                    socket->disconnectFromHost();
                });
            }
        });
    }

    static QByteArray DefaultBody()
    {
        return "<html><head><title>app</title></head><body>"
               "<script src=\"qrc:///qtwebchannel/qwebchannel.js\"></script><script>"
               "window.calls = [];"
               "new QWebChannel(qt.webChannelTransport, function (ch) {"
               " window.ent = ch.objects.EntChannelObj; window.js = ch.objects.JsChannelObj; });"
               "</script></body></html>";
    }

    ~LoopbackPages()
    {
        TestEnterprise::Get().pages.removeAll(QUrl(EnterpriseUrl()));
        TestEnterprise::Get().Apply();
    }

    // The enterprise's origin in these tests is 127.0.0.1 with this port; "localhost" stands for
    // another host.
    QString EnterpriseUrl(const QString& path = QStringLiteral("/app")) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    QString OtherUrl(const QString& path = QStringLiteral("/app")) const
    {
        return QStringLiteral("http://localhost:%1%2").arg(m_server.serverPort()).arg(path);
    }

private:
    QTcpServer m_server;
    QByteArray m_body;
};

class FakeMainWnd final : public IEntAppMainWnd {
public:
    void SwitchToWorkspaceTab() override { ++switches; }
    void SetEntAppUnreadTotal(int total) override { totals << total; }
    BrowserWindow* WorkbenchBrowser() const override { return workbench; }
    BrowserWindow* DocBrowser() const override { return doc; }
    QWidget* Widget() const override { return widget; }

    int switches = 0;
    QList<int> totals;
    BrowserWindow* workbench = nullptr;
    BrowserWindow* doc = nullptr;
    QWidget* widget = nullptr;
};

// A stand-in "pelkin" in a folder of its own that writes each argument on a line of args.txt.
class FakePelkin {
public:
    FakePelkin()
    {
        QFile script(m_dir.path() + QStringLiteral("/pelkin"));
        script.open(QIODevice::WriteOnly);
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args.tmp\"\n"
                     "mv \"$(dirname \"$0\")/args.tmp\" \"$(dirname \"$0\")/args.txt\"\n");
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        setHelperProgramDir(m_dir.path());
    }
    ~FakePelkin() { setHelperProgramDir(QString()); }

    // The arguments of the run, once it has written them; empty when it did not run in time.
    QStringList WaitForArgs(int ms = 5000) const
    {
        QFile file(m_dir.path() + QStringLiteral("/args.txt"));
        static_cast<void>(QTest::qWaitFor([&] { return file.exists(); }, ms));
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        QStringList args = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        args.removeAll(QString());
        return args;
    }
    [[nodiscard]] bool Ran() const { return QFile::exists(m_dir.path() + QStringLiteral("/args.txt")); }

private:
    QTemporaryDir m_dir;
};

// Runs script in the page and gives its result as text (empty after the wait).
inline QString Evaluate(QWebEnginePage* page, const QString& script, int ms = kWaitMs)
{
    // The answer may come after the wait has given up: it then lands in this shared state.
    struct Answer {
        QString result;
        bool done = false;
    };
    auto answer = std::make_shared<Answer>();
    page->runJavaScript(script, [answer](const QVariant& value) {
        answer->result = value.toString();
        answer->done = true;
    });
    static_cast<void>(QTest::qWaitFor([&] { return answer->done; }, ms));
    return answer->result;
}

inline bool WaitForTrue(QWebEnginePage* page, const QString& condition, int ms = kWaitMs)
{
    return QTest::qWaitFor([&] { return Evaluate(page, QStringLiteral("String(!!(%1))").arg(condition), 2000) == QLatin1String("true"); }, ms);
}

// A click of the user's on the page's element (a CSS selector), through the view's own input widget,
// as browsers count a user's action. False when the element or the view is not there.
inline bool ClickElement(QWebEngineView* view, const QString& selector)
{
    view->window()->show();
    if (!QTest::qWaitFor([&] { return view->focusProxy() != nullptr && view->isVisible(); }, kWaitMs)) {
        return false;
    }
    const QString box = Evaluate(view->page(), QStringLiteral("(function () { var e = document.querySelector('%1');"
                                                              " if (!e) return ''; var r = e.getBoundingClientRect();"
                                                              " return Math.round(r.left + r.width / 2) + ',' + Math.round(r.top + r.height / 2); })()")
                                                   .arg(selector));
    const QStringList xy = box.split(QLatin1Char(','));
    if (xy.size() != 2) {
        return false;
    }
    QTest::mouseClick(view->focusProxy(), Qt::LeftButton, Qt::NoModifier, QPoint(xy.at(0).toInt(), xy.at(1).toInt()));
    return true;
}

} // namespace entapp_test
