// Help topics with the meaning of the system's help calls: a help file named as the program
// stores it ("help\\aide.hlp", "AIDE.HLP") and a topic given by context number or keyword. The
// viewer is a handler the program installs; tests install a recorder. Without a handler each
// request writes a line to standard error and fails.
#pragma once
#include <string>

struct HelpRequest {
    enum class Command { Context, Keyword, Contents, Quit };

    std::string file;  // as given, separators included; a null name is ""
    Command command = Command::Contents;
    int context = 0;      // Command::Context only
    std::string keyword;  // Command::Keyword only; a null keyword is ""
};

// Shows the topic (or closes the viewer for Quit); returns whether it could.
using HelpHandler = bool (*)(const HelpRequest& request);

// Installs the handler of every later request (null: none); returns the previous one.
HelpHandler SetHelpHandler(HelpHandler handler);

bool ShowHelp(const HelpRequest& request);
bool OpenHelpContext(const char* file, int context);
bool OpenHelpKeyword(const char* file, const char* keyword);
bool OpenHelpContents(const char* file);
bool QuitHelp(const char* file);
