// SPDX-License-Identifier: GPL-3.0-or-later
// The import's flow: each person from the reader told apart from those already there, then
// appended or numbered, and its notes gathered for the report.
#include "exchange/import_flow.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include "exchange/exchange.h"
#include "list/file_names.h"
#include "list/record_fingerprints.h"

namespace giftkeeper {
namespace {

// Takes people from a reading one at a time and either turns each away with a note or gives them a
// record number. ImportSink makes the decision common to both uses, and its subclasses supply
// Known and Append: AppendingSink writes through a RecordAppender, PreviewSink only works out
// numbers. The free functions build a sink, let the reading fill it and return its counts; the
// overloads that take a ByteSource wrap ReadPeople as the reading.
const std::string EmptyKind = "empty, left out";
const std::string AlreadyKind = "already on the list, left out";

class ImportSink : public PeopleSink {
  public:
    ImportSink(NoteSummary& report, const AddedPerson& added) : report_(report), added_(added) {}

    void Note(ImportNote note) override { report_.Add(std::move(note)); }

    void Person(const PersonRecord& person, std::int64_t line) override {
        if (person.IsBlank()) {
            ++counts_.Empty;
            report_.Add({.Line = line, .Kind = EmptyKind, .Text = EmptyKind});
            return;
        }
        const PersonRecord::StoredForm stored = person.ToStored();
        const RecordFingerprints::Fingerprint fingerprint = RecordFingerprints::Of(stored);
        // Record numbers start at 1, which leaves 0 free to mean that nobody equal is there. The
        // stored form goes along with the fingerprint so that a record can be compared byte for
        // byte where it can be read back.
        if (const std::int32_t there = Known(fingerprint, stored)) {
            ++counts_.AlreadyThere;
            // The text names the record and so differs from note to note, while the kind stays the
            // same; the report groups by the kind.
            report_.Add(
                {.Line = line,
                 .Kind = AlreadyKind,
                 .Text = "already on the list as record " + std::to_string(there) + ", left out"});
            return;
        }
        const std::int32_t number = Append(stored, fingerprint);
        // Remembered as soon as it has a number, so an equal person later in the same input is
        // found as this record and not added twice.
        known_.Add(fingerprint, number);
        // The old value is tested, so First is set by the first person added and then left alone.
        if (counts_.Added++ == 0) {
            counts_.First = number;
        }
        // An empty function means that the caller wants no word of each person; calling it would
        // throw.
        if (added_) {
            added_(number, person);
        }
    }

    const ImportCounts& Counts() const { return counts_; }

  protected:
    // The record number of an equal record there, or 0.
    virtual std::int32_t Known(RecordFingerprints::Fingerprint fingerprint,
                               const PersonRecord::StoredForm& stored) = 0;
    // Adds the person; gives their number.
    virtual std::int32_t Append(const PersonRecord::StoredForm& stored,
                                RecordFingerprints::Fingerprint fingerprint) = 0;

    // Filled from two sides: the subclass constructors add the existing list, and Person adds each
    // newcomer.
    RecordFingerprints known_;

  private:
    // This and the next member refer to objects of the caller, which must outlive the sink. They
    // do, as each sink is a local of the function that was handed them.
    NoteSummary& report_;
    const AddedPerson& added_;
    ImportCounts counts_;
};

class AppendingSink : public ImportSink {
  public:
    AppendingSink(const ImportTarget& target, std::int32_t chunk, NoteSummary& report,
                  const AddedPerson& added)
        : ImportSink(report, added),
          appender_(target.Existing ? RecordAppender(*target.Existing, chunk)
                                    : RecordAppender(target.Open, chunk)) {
        // Without an existing list there is nothing to load, and people are compared only with
        // those earlier in the input.
        if (target.Existing) {
            known_.AddList(*target.Existing);
        }
    }

    void Finish() { appender_.Finish(); }

  private:
    std::int32_t Known(RecordFingerprints::Fingerprint fingerprint,
                       const PersonRecord::StoredForm& stored) override {
        return known_.Find(fingerprint,
                           [&](std::int32_t number) { return appender_.Holds(number, stored); });
    }

    std::int32_t Append(const PersonRecord::StoredForm& stored,
                        RecordFingerprints::Fingerprint) override {
        // Asked before Add, while the next number is still the one this person will get.
        const std::int32_t number = appender_.NextNumber();
        appender_.Add(stored);
        return number;
    }

    RecordAppender appender_;
};

class PreviewSink : public ImportSink {
  public:
    PreviewSink(const ListFile* list, NoteSummary& report, const AddedPerson& added)
        : ImportSink(report, added), list_(list) {
        // The border between two kinds of numbers: those below it are records of the list, those
        // from it on were given out by this preview.
        first_ = list ? list->NextAppendedNumber() : 1;
        if (list) {
            known_.AddList(*list);
        }
    }

  private:
    std::int32_t Known(RecordFingerprints::Fingerprint fingerprint,
                       const PersonRecord::StoredForm& stored) override {
        return known_.Find(fingerprint, [&](std::int32_t number) {
            // With first_ at 41, number 43 is looked up in checks_[2], kept for the third person
            // the preview added.
            if (number >= first_) {
                // Not written anywhere: the other half of the fingerprint stands in for the
                // record.
                return checks_[static_cast<std::size_t>(number - first_)] ==
                       static_cast<std::uint32_t>(fingerprint >> 32);
            }
            // The list is not null here: without one, first_ is 1 and the only numbers known are
            // those given by Append, which the branch above takes.
            return list_->HoldsRecord(number, stored);
        });
    }

    std::int32_t Append(const PersonRecord::StoredForm&,
                        RecordFingerprints::Fingerprint fingerprint) override {
        // The size before the push is this person's index, so the first one gets first_ itself.
        // The sum is made in 64 bits, so it does not wrap at the 32-bit limit before
        // AppendedNumber sees it.
        const std::int32_t number =
            AppendedNumber(first_ + static_cast<std::int64_t>(checks_.size()),
                           list_ ? list_->Name() : std::string(CreatedListName));
        checks_.push_back(static_cast<std::uint32_t>(fingerprint >> 32));
        return number;
    }

    const ListFile* list_;
    std::int64_t first_;
    std::vector<std::uint32_t> checks_;
};

}  // namespace

ImportCounts ImportInto(const ImportTarget& target, const PeopleReading& read, NoteSummary& report,
                        const AddedPerson& added, std::int32_t chunk) {
    // The appender, inside the sink, takes the list back if anything throws before Finish.
    AppendingSink sink(target, chunk, report, added);
    read(sink);
    // Comes after the whole reading and before the counts are returned, so a failure here throws
    // and no counts are reported.
    sink.Finish();
    return sink.Counts();
}

ImportCounts PreviewImport(const ListFile* list, const PeopleReading& read, NoteSummary& report,
                           const AddedPerson& added) {
    PreviewSink sink(list, report, added);
    read(sink);
    return sink.Counts();
}

ImportCounts ImportInto(const ImportTarget& target, ByteSource& input, ReadingDay today,
                        NoteSummary& report, const AddedPerson& added, std::int32_t chunk) {
    // Capturing by reference is enough, since the reading runs before this call returns.
    return ImportInto(
        target, [&](PeopleSink& sink) { ReadPeople(input, sink, today); }, report, added, chunk);
}

ImportCounts PreviewImport(const ListFile* list, ByteSource& input, ReadingDay today,
                           NoteSummary& report, const AddedPerson& added) {
    return PreviewImport(
        list, [&](PeopleSink& sink) { ReadPeople(input, sink, today); }, report, added);
}

}  // namespace giftkeeper
