#!/usr/bin/env python3
"""signal_scan.py on a small source tree: which signals and buttons it finds dead, and what counts
as hearing a signal or taking a button's clicks."""

import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import signal_scan  # noqa: E402

PANEL_H = """#pragma once
class CBase : public QWidget {
    Q_OBJECT
signals:
    void onInherited();
};

class CPanel : public CBase {
    Q_OBJECT
public:
    void Run();
    [[nodiscard]] QPushButton* HandedOut() const { return m_handed; }

signals:
    void onHeard(QString id);
    void onDead(QString id);
    void onOverloaded(QString id, bool large);
    void onOverloaded(QString id);
    void onForwarded();
    void onForwardedFromNothing();
    void onNeverEmitted();
    void onOwnTrailing(); // own: the panel's own when nobody listens
    // own: a reason above the declaration
    void onOwnAbove();
    void onViaMember();

public slots:
    void _onSlot();

private:
    QPushButton* m_connected = nullptr;
    QPushButton* m_withMenu = nullptr;
    QPushButton* m_handed = nullptr;
    QPushButton* m_aliased = nullptr;
    QPushButton* m_forgotten = nullptr;
    // own: a picture on a button, nothing to press
    QPushButton* m_decoration = nullptr;
    QAbstractButton* m_lastClicked = nullptr;
    CPanel* m_other = nullptr;
};

class CEditor : public QObject {
    Q_OBJECT
signals:
    void onNothing();
};
"""

PANEL_CPP = """#include "panel.h"
void CPanel::Run()
{
    m_connected = new QPushButton(this);
    m_withMenu = new QPushButton(this);
    m_handed = new QPushButton(this);
    m_aliased = Make<QPushButton>(this, "aliased");
    m_forgotten = new QPushButton(this);
    m_decoration = new QPushButton(this);
    auto* local = new QPushButton(this);
    auto* unheard = new QPushButton(this);
    connect(m_connected, &QPushButton::clicked, this, &CPanel::_onSlot);
    m_withMenu->setMenu(new QMenu(this));
    QPushButton* keep = m_aliased;
    connect(keep, &QAbstractButton::clicked, this, [] {});
    connect(local, &QPushButton::toggled, this, [] {});
    emit onHeard(QStringLiteral("a"));
    emit onDead(QStringLiteral("b"));
    Q_EMIT onOverloaded(QString(), true);
    emit onOwnTrailing();
    emit onOwnAbove();
    emit onInherited();
    emit m_other->onViaMember();
    connect(m_timer, &QTimer::timeout, this, &CPanel::onForwarded);
    connect(m_editor, &CEditor::onNothing, this, &CPanel::onForwardedFromNothing);
    m_lastClicked = m_connected;
}
"""

WIRING_CPP = """#include "panel.h"
void Wire(CPanel* panel)
{
    using P = CPanel;
    connect(panel, &P::onHeard, panel, [](const QString&) {});
    QObject::connect(panel, qOverload<QString, bool>(&CPanel::onOverloaded), panel, &CPanel::_onSlot);
    connect(panel, &CPanel::onForwarded, panel, [] {});
    connect(panel, &CPanel::onInherited, panel, [] {});
    connect(panel, &CPanel::onViaMember, panel, [] {});
    connect(panel->HandedOut(), &QPushButton::clicked, panel, [] {});
}
"""

FORM_UI = """<ui version="4.0">
 <widget class="QWidget" name="CForm">
  <widget class="QPushButton" name="formConnected"/>
  <widget class="QPushButton" name="formForgotten"/>
  <!-- own: never shown -->
  <widget class="QToolButton" name="formHidden"/>
  <widget class="QLabel" name="formLabel"/>
 </widget>
</ui>
"""

FORM_CPP = """#include "form.h"
void CForm::Wire() { connect(ui->formConnected, &QPushButton::clicked, this, &CForm::_onSlot); }
"""

TEST_ONLY_CPP = """void Spy(CPanel* panel) { connect(panel, &CPanel::onDead, panel, [] {}); }
"""


class SignalScanTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        root = self.folder.name
        files = {"velmoqt/ui/panel/panel.h": PANEL_H, "velmoqt/ui/panel/panel.cpp": PANEL_CPP,
                 "velmoqt/ui/form/form.ui": FORM_UI, "velmoqt/ui/form/form.cpp": FORM_CPP,
                 "velmoqt/app/wiring.cpp": WIRING_CPP, "tests/panel_test.cpp": TEST_ONLY_CPP}
        for name, text in files.items():
            path = os.path.join(root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        self.dead = signal_scan.Program(root).scan()

    def tearDown(self):
        self.folder.cleanup()

    def names(self, kind):
        return sorted(entry["name"] for entry in self.dead if entry["kind"] == kind)

    def test_a_signal_emitted_into_nothing_is_dead(self):
        # Heard: by a connect through a short name, an overload, a forward from Qt's timer, a base
        # class's signal, one emitted on a member. Not dead: marked own, or never emitted (also
        # when forwarded from a signal nobody emits). A test's connect is no receiver.
        self.assertEqual(self.names("signal"), ["CPanel::onDead"])
        dead = [entry for entry in self.dead if entry["kind"] == "signal"][0]
        self.assertEqual(dead["declared"], "velmoqt/ui/panel/panel.h:16")
        self.assertEqual(dead["emitted"], "velmoqt/ui/panel/panel.cpp:18")

    def test_a_button_whose_clicks_nobody_takes_is_dead(self):
        # Taken: a connect, a menu, a getter's caller, a variable it was kept in; a local of its
        # own connect. A pointer to a button made elsewhere is no button of its own.
        self.assertEqual(self.names("button"), ["formForgotten", "m_forgotten", "unheard"])

    def test_the_check_fails_on_the_tree_and_passes_once_mended(self):
        report = io.StringIO()
        with contextlib.redirect_stdout(report):
            self.assertEqual(signal_scan.main(["signal_scan.py", self.folder.name]), 1)
        self.assertIn("dead signal CPanel::onDead", report.getvalue())
        path = os.path.join(self.folder.name, "velmoqt/ui/panel/panel.cpp")
        with open(path, encoding="utf-8") as f:
            text = f.read()
        text = text.replace("    emit onDead(QStringLiteral(\"b\"));\n", "")
        text = text.replace("    auto* unheard = new QPushButton(this);\n", "")
        text = text.replace("    m_forgotten = new QPushButton(this);\n", "")
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        form = os.path.join(self.folder.name, "velmoqt/ui/form/form.ui")
        with open(form, encoding="utf-8") as f:
            text = f.read().replace('  <widget class="QPushButton" name="formForgotten"/>\n', "")
        with open(form, "w", encoding="utf-8") as f:
            f.write(text)
        with contextlib.redirect_stdout(io.StringIO()):
            self.assertEqual(signal_scan.main(["signal_scan.py", self.folder.name]), 0)


if __name__ == "__main__":
    unittest.main()
