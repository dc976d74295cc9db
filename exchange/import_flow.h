// SPDX-License-Identifier: GPL-3.0-or-later
// An import from start to end, for the command line and the window alike: the people of a CSV
// or vCard input read in pieces and appended to the list as they come, or, for a preview, only
// numbered. Nobody is dropped without a word: a person is added, or the report says why not
// (empty; already on the list, or earlier in the same input, as record N). What "already there"
// means is exact: the same 804 stored bytes. So an import cut short can simply be run again.
//
// Memory stays the same however long the input: one chunk of records, 8 bytes a record of the
// list and of the input for telling them again, and the reader's longest row or card.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "exchange/note_summary.h"
#include "exchange/people_reader.h"
#include "list/list_file.h"
#include "list/record_appender.h"

namespace giftkeeper {

struct ImportCounts {
    std::int64_t Added = 0;
    std::int32_t First = 0;  // the number of the first person added; 0 when nobody is
    std::int64_t Empty = 0;
    std::int64_t AlreadyThere = 0;  // on the list, or earlier in the input
};

// Each person added (or, in a preview, that would be), with their record number.
using AddedPerson = std::function<void(std::int32_t number, const PersonRecord& person)>;

// The list an import appends to: `Existing` when there is one already, open (and locked, for a
// real import). Without one, `Open` creates it at the first write, so that an input that fails
// early leaves no list behind; a list it gives that already holds records (another program made
// one meanwhile) is refused, and nothing is imported.
struct ImportTarget {
    ListFile* Existing = nullptr;
    std::function<ListFile&()> Open;
};

// Appends the people of `input`, one wait for the disk at the end. Notes go to `report`. On any
// failure, a FileError, an ImportError of the input or an exception of `added`, the list is
// taken back to its old length and the failure thrown.
ImportCounts ImportInto(const ImportTarget& target, ByteSource& input, ReadingDay today,
                        NoteSummary& report, const AddedPerson& added = {},
                        std::int32_t chunk = RecordAppender::DefaultChunk);

// What ImportInto would do on `list` (none: there is no list yet), writing nothing.
ImportCounts PreviewImport(const ListFile* list, ByteSource& input, ReadingDay today,
                           NoteSummary& report, const AddedPerson& added);

// The same two with the reading left to `read`, which hands its people and notes to the sink:
// ReadPeople above, or a test's script.
using PeopleReading = std::function<void(PeopleSink& sink)>;
ImportCounts ImportInto(const ImportTarget& target, const PeopleReading& read, NoteSummary& report,
                        const AddedPerson& added = {},
                        std::int32_t chunk = RecordAppender::DefaultChunk);
ImportCounts PreviewImport(const ListFile* list, const PeopleReading& read, NoteSummary& report,
                           const AddedPerson& added);

}  // namespace giftkeeper
