#pragma once

// The web engine's processes and caches, sized for the client's own pages: call once the
// application object exists and before the first web view is made (the engine reads its flags
// when it starts). Later calls do nothing.
void PrepareWebEngine();
