// What the editor does before its windows exist: --help and --version, and the display it needs.
#pragma once

#include <memory>
#include <optional>

class TApplication;

// Prints the help or the version on standard output when the command line
// holds --help (-h) or --version, and returns the exit code; none otherwise.
// Runs before the application object is made, so neither needs a display.
std::optional<int> AnswerHelpOrVersion(int argc, char **argv);

// Makes the application object. When no display can be reached, one line on
// standard error says so and the program ends with exit code 1: a missing
// graphical session is the user's situation, not a crash to report.
std::unique_ptr<TApplication> StartApplication(int &argc, char **argv);
