#!/usr/bin/env python3
"""hook_scan.py on a small source tree: what it counts as a hook, whose it is, and what a
composition root's sources do."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hook_scan  # noqa: E402

HEADER = """#pragma once
// A comment naming std::function<void()> notAHook; is no declaration.
#include <functional>

namespace Outer {
using Answer = std::function<void(bool)>;
}

class CPart final : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        std::function<void()> plain;
        // own: the part's own default when empty
        std::function<int(const std::map<int, int>&,
                          std::function<void(int)>)> spanning;
        std::function<void()> trailing; // own: tests only
        Answer aliased;
    };
    using Source = std::function<QString()>;
    void SetHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    // The source; set by the program.
    void SetSource(Source source) { m_source = std::move(source); }
    // own: the wall clock when empty
    void SetClock(std::function<qint64()> clock);
    // An operation with an answer, not a setter.
    void SetSticky(const QString& id, std::function<void(bool)> done);
    static void SetRaiser(std::function<void()> raiser);
    void Run()
    {
        std::function<void()> local = [] {};
        local();
    }

private:
    Hooks m_hooks;
    Source m_source;
    std::function<qint64()> m_clock;
    std::vector<std::function<void()>> m_queue;
};
"""

SOURCE = """#include "part.h"
namespace {
std::function<void()> g_raiser;
}
void CPart::SetClock(std::function<qint64()> clock)
{
    m_clock = std::move(clock);
}
void CPart::SetRaiser(std::function<void()> raiser)
{
    g_raiser = std::move(raiser);
}
"""

ROOT = """#include "part.h"
void CApplication::Wire(CPart* part, CMainWnd* window)
{
    CPart::Hooks hooks;
    hooks.plain = [] {};
    part->SetHooks(hooks);
    part->SetClock([] { return 0; });
    connect(window, &CMainWnd::onMoved, part, &CPart::_onMoved);
    connect(m_timer, &QTimer::timeout, this, [this] { Tick(); });
    QMetaObject::invokeMethod(part, "_onHidden", Qt::QueuedConnection);
}
"""


class HookScanTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        root = self.folder.name
        os.makedirs(os.path.join(root, "ui", "application"))
        for name, text in (("part.h", HEADER), ("part.cpp", SOURCE), ("ui/application/application_x.cpp", ROOT),
                           ("ui/application/page_helper.cpp", ROOT.replace("onMoved", "onPaged"))):
            with open(os.path.join(root, name), "w", encoding="utf-8") as f:
                f.write(text)

    def tearDown(self):
        self.folder.cleanup()

    def test_hooks_their_owners_and_reasons(self):
        hooks = {hook["name"]: hook for hook in hook_scan.scan(self.folder.name)}
        self.assertEqual(sorted(hooks), ["CPart.m_clock", "CPart.m_source", "CPart::Hooks.aliased",
                                         "CPart::Hooks.plain", "CPart::Hooks.spanning", "CPart::Hooks.trailing",
                                         "CPart::SetRaiser"])
        cases = [  # name, own, reason, setter
            ("CPart::Hooks.plain", False, "", ""),
            ("CPart::Hooks.spanning", True, "the part's own default when empty", ""),
            ("CPart::Hooks.trailing", True, "tests only", ""),
            ("CPart::Hooks.aliased", False, "", ""),
            # A setter that fills a member (inline or in the .cpp) is that member's way in; its
            # marker is the member's.
            ("CPart.m_source", False, "", "SetSource"),
            ("CPart.m_clock", True, "the wall clock when empty", "SetClock"),
            # Storage no header shows: the setter is the hook.
            ("CPart::SetRaiser", False, "", "SetRaiser"),
        ]
        for name, own, reason, setter in cases:
            with self.subTest(name):
                self.assertEqual((hooks[name]["own"], hooks[name]["reason"], hooks[name]["setter"]),
                                 (own, reason, setter))

    def test_what_the_composition_root_does(self):
        made = hook_scan.composition(os.path.join(self.folder.name, "ui", "application"))
        # Only application*.cpp: helpers of the folder that connect per page are no start-up wiring.
        self.assertEqual(made["connects"], ["CMainWnd::onMoved", "QTimer::timeout"])
        self.assertTrue({"plain", "SetHooks", "SetClock"} <= set(made["sets"]))
        self.assertEqual(made["byName"], ["application_x.cpp:10"])


if __name__ == "__main__":
    unittest.main()
