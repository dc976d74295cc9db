// SPDX-License-Identifier: GPL-3.0-or-later
// The contract between the reliability drivers (step_driver, power_cut_driver) and the tests that
// start them: the script each driver runs around a command, the lists the command passes
// through, and the environment that makes one of its disk steps crash or fail.
//
// The script, in the working folder, whose list is OldList unless a test lays out another:
//   start              start-up alone (step_driver): the steps of finding and opening the list.
//   new, next, previous, search, delete, exit [record]
//                      start-up, then record ShownRecord (or `record`) shown and TypedName typed
//                      as its name, then the button's command. Every message box is answered
//                      Yes; Search's input box is answered SearchedName. From OldList, the
//                      commands that save pass through Edited, and Delete goes to Removed.
//   import FILE        the people of FILE (People gives Added) imported as the command line's
//                      --import does, the lock and the list's opening among the steps, but a
//                      record a write (ImportChunk) so that the walks cross its chunks: one write
//                      each, then one sync. A crash or power cut may leave the old list and a
//                      prefix of Added (AddedPrefixes), whole records; a second run then adds
//                      the rest, and nobody twice.
//   dry-import FILE    (step_driver) --import --dry-run of FILE, no steps armed: prints
//                      "would add N to LIST", LIST the list's name or the one it would get.
//   export FILE        (step_driver) the list exported as CSV to FILE, as the command line's
//                      --export --output does: its file written beside FILE and renamed into
//                      place. A failure exits 1 after the command line's own message.
//   export csv|vcard|html FILE
//                      (step_driver) the core's export in that format to FILE; a failure is
//                      printed as "error: <message>", exit 2.
//   window-import FILE start-up, record ShownRecord shown and TypedName typed as its name, the
//                      preview's dry run of FILE, then Import from the window, the preview
//                      answered Import, FILE read again among the steps: from OldList it passes
//                      through Edited to Edited + Added.
// A driver prints the steps it took, one a line, and exits 0; or exits 2 after "error: <message>"
// on a failure; step_driver exits 3 after "ended: <message>" when start-up ends the program, or
// an import finds the list open in another program. A command or a fault it does not know, it
// refuses with 64 before it takes a step.
//
// The environment (step_driver):
//   GIFTKEEPER_STEP=n GIFTKEEPER_STEP_ACTION=<fault>  step n meets the fault (FaultKinds);
//   GIFTKEEPER_FILE_SIZE_LIMIT=bytes                  a file size limit, with SIGXFSZ ignored;
//   GIFTKEEPER_TRACE_READS=1                          the command's reads go into the trace;
//   GIFTKEEPER_RUN=<shell command>                    another program acting meanwhile: just
//                                                     before the command, or, with
//   GIFTKEEPER_RUN_AT=<step>                          just before the first step whose trace
//                                                     line starts so ("rename PHONE.TMP"), or
//   GIFTKEEPER_RUN_AFTER=<step>                       just after it ("open PHONE.TMP").
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/list_browser.h"
#include "disk_steps.h"
#include "support/answering_window.h"
#include "support/records.h"

namespace giftkeeper::driven {

// ---- The script ---------------------------------------------------------------------------------
inline constexpr std::int32_t ShownRecord = 2;
inline constexpr char16_t TypedName[] = u"Edited";
inline constexpr char16_t SearchedName[] = u"Person 3";

using BrowserCommand = void (*)(ListBrowser&);
// The button's command that `name` (new, next, previous, search, delete, exit) runs; nullptr
// for any other name.
BrowserCommand FindCommand(std::string_view name);

// Answers every message box Yes; `shown`, when given, keeps the text of the last one.
AnsweringWindow::MessageAnswer AnswerYes(std::string* shown = nullptr);
// Answers Search's input box with SearchedName.
AnsweringWindow::InputAnswer AnswerTheSearch();

// Shows `record` and types TypedName as its name: the edit that the command then saves.
void TypeTheEdit(ListBrowser& browser, WindowOperations& window, std::int32_t record);

// ---- The lists, as stored -----------------------------------------------------------------------
inline const std::string OldList = NumberedRecords(3);
inline const std::string Edited =
    NamedRecord("Person 1") + NamedRecord("Edited") + NamedRecord("Person 3");
inline const std::string Removed = NamedRecord("Person 1") + NamedRecord("Person 3");
// The file an import reads, the records it adds, and what a crash part-way may leave of them.
inline const std::string People = "Name\r\nAnn\r\nBo\r\n";
inline const std::string Added = NamedRecord("Ann") + NamedRecord("Bo");
inline const std::vector<std::string> AddedPrefixes = {"", NamedRecord("Ann"), Added};
inline constexpr std::int32_t ImportChunk = 1;
// A working copy that a removal cut short left behind, as PHONE.TMP beside the list.
inline const std::string StaleCopy = "left over from a removal cut short";

// ---- The faults ---------------------------------------------------------------------------------
struct FaultKind {
    std::string_view Name;
    disk_steps::Action Effect;
    int Error = 0;  // the errno of a failing call
};

inline constexpr FaultKind FaultKinds[] = {
    {"crash", disk_steps::Action::Crash},       // SIGKILL just before the call
    {"short", disk_steps::Action::ShortWrite},  // a write or copy does half its work
    {"ENOSPC", disk_steps::Action::Fail, ENOSPC}, {"EIO", disk_steps::Action::Fail, EIO},
    {"EXDEV", disk_steps::Action::Fail, EXDEV},    // copy_file_range across file systems
    {"EINVAL", disk_steps::Action::Fail, EINVAL},  // a rename flag the file system lacks
};

// The fault kind named `name`; nullptr for a name that is none of them.
const FaultKind* FindFaultKind(std::string_view name);

// The environment that makes step `step` (from 1) meet the fault named `fault`.
std::vector<std::string> FaultAt(std::size_t step, std::string_view fault);

}  // namespace giftkeeper::driven
