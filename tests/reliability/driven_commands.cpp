// SPDX-License-Identifier: GPL-3.0-or-later
#include "driven_commands.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "core/commands.h"
#include "core/name_search.h"

namespace giftkeeper::driven {

// Turns the names a driver is given into a button's command or a kind of fault, and supplies the
// scripted answers, the typed edit and the environment that plans a fault. Names are looked up in
// fixed tables with an exact match, and an unknown one gives nullptr, so a caller must check
// before use.
BrowserCommand FindCommand(std::string_view name) {
    static constexpr std::pair<std::string_view, BrowserCommand> Commands[] = {
        {"new", cmdNew_Click},       {"next", cmdNext_Click},     {"previous", cmdPrevious_Click},
        {"search", cmdSearch_Click}, {"delete", cmdDelete_Click}, {"exit", cmdExit_Click},
    };
    const auto command = std::find_if(std::begin(Commands), std::end(Commands),
                                      [&](const auto& entry) { return entry.first == name; });
    return command == std::end(Commands) ? nullptr : command->second;
}

AnsweringWindow::MessageAnswer AnswerYes(std::string* shown) {
    return [shown](const Text& text, int) {
        // The pointer is kept, not the string, so `shown` must outlive the answer; each message
        // overwrites the one before.
        if (shown) {
            shown->assign(text.begin(), text.end());
        }
        return IDYES;
    };
}

AnsweringWindow::InputAnswer AnswerTheSearch() {
    return [](const Text&) { return Text(SearchedName); };
}

void TypeTheEdit(ListBrowser& browser, WindowOperations& window, std::int32_t record) {
    // The record is shown first, so that the typed name belongs to it.
    browser.GoTo(record);
    window.SetFieldText(Field::Name, TypedName);
}

const FaultKind* FindFaultKind(std::string_view name) {
    const auto kind = std::find_if(std::begin(FaultKinds), std::end(FaultKinds),
                                   [&](const FaultKind& each) { return each.Name == name; });
    return kind == std::end(FaultKinds) ? nullptr : kind;
}

std::vector<std::string> FaultAt(std::size_t step, std::string_view fault) {
    return {"GIFTKEEPER_STEP=" + std::to_string(step),
            "GIFTKEEPER_STEP_ACTION=" + std::string(fault)};
}

}  // namespace giftkeeper::driven
