// Loading a document into the hosted browser from a stream, once the
// browser has a document to load into. Windows only.
#pragma once

#include <windows.h>

#include <exdisp.h>

// Waits up to waitMs for the browser's document, dispatching the messages
// that arrive meanwhile (the browser builds its document through them),
// and stops early when the window is no longer a window. Then the document
// is reset (InitNew) and loads the stream; true when the load succeeded.
bool LoadDocumentStream(IWebBrowser2* browser, IStream* stream, DWORD waitMs, HWND window);
