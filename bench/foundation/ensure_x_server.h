#pragma once

// Without an X server, runs the same command again under xvfb-run (an argument list, no shell) and
// does not return; with one, returns at once. For benchmarks of web views, which draw no
// offscreen page.
void EnsureXServer(char** argv);
