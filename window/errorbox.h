#pragma once

#include <string>
#include <string_view>

// The application's title as the error box shows it: the executable's file name without its
// folder ('/' or '\' ends one), cut at its first dot, every letter after the first in lower case
// ("Kelvane").
std::u16string applicationTitle(std::u16string_view executablePath);

// The error box's text: `message` with a full stop appended when its last character's code is
// above the full stop's own.
std::u16string errorBoxText(std::u16string_view message);

// The text of the exception being handled. Call it only from a catch block.
std::u16string currentExceptionText();

// What the platform's default error handler shows for a failure: the box's caption and text.
struct ErrorBox
{
    std::u16string caption;
    std::u16string text;
};

// The error box for the exception being handled, as every error boundary of the program shows
// it: titled after the program at `executablePath` (applicationTitle), its text the exception's
// (errorBoxText). Call it only from a catch block.
ErrorBox currentErrorBox(std::u16string_view executablePath);
