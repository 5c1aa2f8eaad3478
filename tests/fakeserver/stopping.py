"""Stopping a fake server the way tests do (SIGTERM from QProcess::terminate or from the kernel when
the test process ends, SIGINT from a terminal) runs the same cleanup as a normal exit."""
import shutil
import signal
import sys


def _leave(signum, _frame):
    # SystemExit unwinds the main thread, so its finally blocks remove the server's folders.
    sys.exit(128 + signum)


def leave_on_stop_signals():
    for signum in (signal.SIGTERM, signal.SIGINT):
        signal.signal(signum, _leave)


def add_arguments(parser):
    parser.add_argument("--remove-certs", action="store_true",
                        help="remove the --certs folder as the server stops (the caller's temporary folder)")


def remove_certs(args):
    if args.remove_certs:
        shutil.rmtree(args.certs, ignore_errors=True)
