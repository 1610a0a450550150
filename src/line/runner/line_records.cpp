/*
 * Implements the attempt records over the output folder, a hash helper and the journal queue.
 */
#include "line/runner/line_records.h"

#include "line/records/journal_row.h"

std::string CLineRecords::Open(const PortSlot& slot, int count, AttemptFiles* files,
                               ChildOutputs* outputs) {
    // Stops at the first error: later files are not created and their outputs stay untouched.
    std::string error = m_folder.NameAttemptFiles(slot, count, files);
    if (error.empty()) outputs->log = CreateRecordFile(files->log, &error);
    if (error.empty()) outputs->events = CreateRecordFile(files->events, &error);
    if (error.empty()) outputs->errors = CreateRecordFile(files->errors, &error);
    return error;
}

void CLineRecords::TakeHashes(AttemptRecord* a) {
    // Both hashes are taken after the child ended, from the files the attempt names.
    a->algorithmSha256 = m_hashes.Sha256(a->algorithmFile);
    a->imageSha256 = m_hashes.Sha256(a->imageFile);
}

std::string CLineRecords::Record(const PortSlot& slot, const AttemptRecord& attempt) {
    // A row the journal cannot take now waits in the queue, which says so.
    m_journal.Add(MakeJournalRow(m_station, slot, attempt, m_settings), attempt.endedSeconds);
    return "";
}
