// What the page around the game does for it in a web browser: new tabs,
// sharing, the host's views under the canvas, and keeping the writable
// directory in the browser's storage. Web builds only; the page's script
// (proj.web/shell.html) provides the other half.
#pragma once

#include <string>

namespace eng {

// Opens `url` in a new tab that cannot reach back into this page.
void webOpenInNewTab(const std::string& url);
// Offers `text` with the picture at `picturePath` (a file in the page's
// file system) through the browser's share sheet, or copies the text to the
// clipboard where there is no share sheet.
void webShare(const std::string& text, const std::string& picturePath);
// Shows or hides the host's element under the canvas.
void webSetHostViewsShown(bool shown);
// Writes the writable directory through to the browser's storage; returns
// at once, the browser finishes it in the background.
void webPersistWritableFiles();

}  // namespace eng
