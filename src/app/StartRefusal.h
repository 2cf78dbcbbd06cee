#pragma once

#include <QString>

namespace quillory {

// Whether someone can see this app's windows: false on the platforms that draw nowhere
// (offscreen, minimal), where a message box would only wait for a click that never comes.
bool isDisplayVisible();

// Tells why this start of the app ends before its window opens: the sentence goes to standard
// output, and, since a start from the desktop has no terminal to read it in, into a message box
// when `showBox` (returns once the box is closed).
void tellStartRefused(const QString& sentence, bool showBox = isDisplayVisible());

// Asks whether this start may go on anyway after `sentence` ("Open Here" or "Quit"); where
// nobody could see the question the start ends (false), the sentence said on standard output.
bool askToOpenAnyway(const QString& sentence, bool showBox = isDisplayVisible());

}  // namespace quillory
