/*
 * Turns help calls into a HelpRequest and hands it to one replaceable handler. The entry points
 * build the request through requestFor, add a context number or keyword where they have one, and
 * go through ShowHelp, which returns the handler's own result. With no handler set, the request is
 * described on standard error and the call returns false.
 */
#include "gui/help.h"

#include <atomic>
#include <cstdio>

namespace {

// Set from the GUI thread at start and by tests.
std::atomic<HelpHandler> g_handler{nullptr};

HelpRequest requestFor(const char* file, HelpRequest::Command command) {
    HelpRequest request;
    // A std::string must not be built from a null pointer, so null becomes an empty name.
    request.file = file ? file : "";
    request.command = command;
    return request;
}

void reportUnhandled(const HelpRequest& request) {
    const char* file = request.file.c_str();
    switch (request.command) {
        case HelpRequest::Command::Context:
            std::fprintf(stderr, "Aide indisponible: %s, contexte %d\n", file, request.context);
            break;
        case HelpRequest::Command::Keyword:
            std::fprintf(stderr, "Aide indisponible: %s, rubrique %s\n", file,
                         request.keyword.c_str());
            break;
        case HelpRequest::Command::Contents:
            std::fprintf(stderr, "Aide indisponible: %s, sommaire\n", file);
            break;
        case HelpRequest::Command::Quit:
            std::fprintf(stderr, "Aide indisponible: %s, fermeture\n", file);
            break;
    }
}

}  // namespace

// Swaps in one atomic step and returns the old handler, so that a caller can restore it.
HelpHandler SetHelpHandler(HelpHandler handler) { return g_handler.exchange(handler); }

bool ShowHelp(const HelpRequest& request) {
    // Loaded once into a local, so a handler cleared between the test and the call cannot lead to
    // a call through null.
    if (HelpHandler handler = g_handler.load()) return handler(request);
    reportUnhandled(request);
    return false;
}

bool OpenHelpContext(const char* file, int context) {
    HelpRequest request = requestFor(file, HelpRequest::Command::Context);
    request.context = context;
    return ShowHelp(request);
}

bool OpenHelpKeyword(const char* file, const char* keyword) {
    HelpRequest request = requestFor(file, HelpRequest::Command::Keyword);
    request.keyword = keyword ? keyword : "";
    return ShowHelp(request);
}

bool OpenHelpContents(const char* file) {
    return ShowHelp(requestFor(file, HelpRequest::Command::Contents));
}

bool QuitHelp(const char* file) { return ShowHelp(requestFor(file, HelpRequest::Command::Quit)); }
