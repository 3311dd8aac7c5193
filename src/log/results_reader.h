// Reads the results file as a stream of records, one at a time, in memory
// that does not grow with the file. Lines that are not valid records (torn
// by a crash, hand-edited, from another version, too long) are skipped and
// counted; the file is never changed.
#pragma once

#include <cstdint>
#include <string>

#include "log/result_record.h"
#include "platform/host.h"

class ResultsReader {
 public:
  enum class Opened : uint8_t { OK, MISSING, FAILED };
  // MISSING when there is no file; FAILED with error when it cannot be read.
  Opened open(const std::string& path, std::string& error);
  // The next valid record; false at the end of the file.
  bool next(ResultRecord& record);
  // Lines skipped so far, and whether reading stopped on an error.
  uint64_t skipped() const { return skipped_; }
  bool failed() const { return lines_.failed(); }
  // The file underneath: where its whole lines end, its size and bytes.
  const pc::LineReader& file() const { return lines_; }
  // Reading goes on from offset, the start of a line.
  bool seek(uint64_t offset) { return lines_.seek(offset); }

 private:
  pc::LineReader lines_;
  uint64_t skipped_ = 0;
};
