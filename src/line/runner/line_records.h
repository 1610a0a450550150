/*
 * CLineRecords keeps references to the settings, output folder and journal queue, which must
 * outlive it, and copies only the station name. Whether a new attempt may start, when waiting rows
 * are retried and when to give up are all the journal queue's answers, passed on unchanged.
 */
#pragma once
// The attempts' records of a launch: their files in the output folder and their rows in the
// journal.

#include <string>

#include "line/records/file_hashes.h"
#include "line/records/journal_queue.h"
#include "line/records/output_folder.h"
#include "line/runner/attempt_records.h"
#include "platform/program_settings.h"

class CLineRecords final : public IAttemptRecords {
  public:
    CLineRecords(std::string station, const CProgramSettings& settings, const COutputFolder& folder,
                 CJournalQueue& journal)
        : m_station(std::move(station)),
          m_settings(settings),
          m_folder(folder),
          m_journal(journal) {}

    std::string Open(const PortSlot& slot, int count, AttemptFiles* files,
                     ChildOutputs* outputs) override;
    void TakeHashes(AttemptRecord* attempt) override;
    std::string Record(const PortSlot& slot, const AttemptRecord& attempt) override;
    // The policy's start gate and its finish wait both follow this answer.
    bool TakesRows() override { return m_journal.TakesRows(); }
    int Retry(double now) override { return m_journal.Retry(now); }
    bool GivenUp(double now) override { return m_journal.GivenUp(now); }

  private:
    std::string m_station;
    const CProgramSettings& m_settings;
    const COutputFolder& m_folder;
    CJournalQueue& m_journal;
    CFileHashes m_hashes;
};
