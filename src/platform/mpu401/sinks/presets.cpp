// One-preset fonts cut from a soundfont, served to FluidSynth's own loader
// through its file callbacks: reads before the preset data come from the
// original file, the rest from the cut-down preset data held here.
#include "platform/mpu401/sinks/presets.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

namespace pc::sinks {
namespace {

uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t u32(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }
void put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  put16(p, v);
  put16(p + 2, v >> 16);
}

// The generators that link a zone to the level below.
constexpr uint16_t GEN_INSTRUMENT = 41, GEN_SAMPLE_ID = 53;
// Sample types whose sample link names the other half of a pair.
constexpr uint16_t LINKED_TYPES = 2 | 4 | 8;

// The tables of the preset data, in file order, with their record sizes.
enum TableId { PHDR, PBAG, PMOD, PGEN, INST, IBAG, IMOD, IGEN, SHDR, TABLES };
constexpr const char* TABLE_NAMES[TABLES] = {"phdr", "pbag", "pmod", "pgen", "inst", "ibag", "imod", "igen", "shdr"};
constexpr size_t RECORD_SIZES[TABLES] = {38, 4, 10, 4, 22, 4, 10, 4, 46};
// Where a header record keeps its first bag, and a bag its first generator
// and modulator.
constexpr size_t PHDR_BAG = 24, INST_BAG = 20;

struct Table {
  std::vector<uint8_t> bytes;
  size_t record = 0;
  size_t count() const { return bytes.size() / record; }  // the terminal record included
  const uint8_t* at(size_t i) const { return bytes.data() + i * record; }
  void add(const uint8_t* r) {
    const size_t end = bytes.size();
    bytes.resize(end + record);
    std::memcpy(bytes.data() + end, r, record);
  }
};

// What a one-preset font is made of: the original file up to its preset
// data, then the cut-down preset data.
struct PresetFile {
  std::string path;
  uint64_t head = 0;           // bytes taken from the original file
  std::vector<uint8_t> tail;   // the "pdta" list
  uint64_t size() const { return head + tail.size(); }
};

// The one-preset fonts by name, for the file callbacks (which get no more
// than the name).
std::mutex files_mutex;
std::map<std::string, std::shared_ptr<const PresetFile>> files;

struct Handle {
  std::shared_ptr<const PresetFile> file;
  int fd = -1;
  uint64_t pos = 0;
};

void* open_file(const char* name) {
  std::shared_ptr<const PresetFile> file;
  {
    std::lock_guard<std::mutex> lock(files_mutex);
    auto found = files.find(name);
    if (found == files.end()) return nullptr;
    file = found->second;
  }
  const int fd = ::open(file->path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return new Handle{std::move(file), fd, 0};
}

int read_file(void* buf, fluid_long_long_t count, void* handle) {
  auto* h = static_cast<Handle*>(handle);
  const PresetFile& f = *h->file;
  if (count < 0 || h->pos + uint64_t(count) > f.size()) return FLUID_FAILED;
  auto* out = static_cast<uint8_t*>(buf);
  uint64_t left = uint64_t(count);
  while (left > 0 && h->pos < f.head) {
    const size_t want = size_t(std::min<uint64_t>(left, f.head - h->pos));
    const ssize_t n = ::pread(h->fd, out, want, off_t(h->pos));
    if (n <= 0) return FLUID_FAILED;
    // The RIFF size at bytes 4 to 7 is that of the cut-down file.
    for (uint64_t i = h->pos; i < h->pos + uint64_t(n) && i < 8; ++i) {
      if (i >= 4) out[i - h->pos] = uint8_t((f.size() - 8) >> (8 * (i - 4)));
    }
    out += n, h->pos += uint64_t(n), left -= uint64_t(n);
  }
  if (left > 0) {
    std::memcpy(out, f.tail.data() + (h->pos - f.head), size_t(left));
    h->pos += left;
  }
  return FLUID_OK;
}

int seek_file(void* handle, fluid_long_long_t offset, int origin) {
  auto* h = static_cast<Handle*>(handle);
  const int64_t base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? int64_t(h->pos) : int64_t(h->file->size());
  if (origin != SEEK_SET && origin != SEEK_CUR && origin != SEEK_END) return FLUID_FAILED;
  const int64_t to = base + offset;
  if (to < 0 || uint64_t(to) > h->file->size()) return FLUID_FAILED;
  h->pos = uint64_t(to);
  return FLUID_OK;
}

fluid_long_long_t tell_file(void* handle) { return fluid_long_long_t(static_cast<Handle*>(handle)->pos); }

int close_file(void* handle) {
  auto* h = static_cast<Handle*>(handle);
  ::close(h->fd);
  delete h;
  return FLUID_OK;
}

bool read_at(int fd, uint64_t pos, void* buf, size_t count) {
  return ::pread(fd, buf, count, off_t(pos)) == ssize_t(count);
}

// Which records of the lower level a zone list uses, and their new numbers.
struct Renumbering {
  std::vector<size_t> kept;       // old numbers in new order
  std::map<size_t, size_t> index;  // old number -> new number
  size_t take(size_t old) {
    auto [at, added] = index.emplace(old, kept.size());
    if (added) kept.push_back(old);
    return at->second;
  }
};

}  // namespace

struct PresetFonts::Index {
  std::string path;
  uint64_t pdta_at = 0;  // where the "pdta" list begins in the file
  Table tables[TABLES];

  // The zones of one header record (preset or instrument) appended to the
  // bag, generator and modulator tables of out; the generator link (the
  // instrument or the sample) is renumbered through lower.
  bool copy_zones(TableId header, size_t i, size_t bag_field, Table* out, Renumbering& lower, uint16_t link) const {
    const Table &bags = tables[header + 1], &mods = tables[header + 2], &gens = tables[header + 3];
    const size_t first = u16(tables[header].at(i) + bag_field), last = u16(tables[header].at(i + 1) + bag_field);
    if (first > last || last >= bags.count()) return false;
    for (size_t b = first; b < last; ++b) {
      const size_t g0 = u16(bags.at(b)), g1 = u16(bags.at(b + 1));
      const size_t m0 = u16(bags.at(b) + 2), m1 = u16(bags.at(b + 1) + 2);
      if (g0 > g1 || g1 >= gens.count() || m0 > m1 || m1 >= mods.count()) return false;
      uint8_t bag[4];
      put16(bag, uint32_t(out[3].count()));
      put16(bag + 2, uint32_t(out[2].count()));
      out[1].add(bag);
      for (size_t g = g0; g < g1; ++g) {
        uint8_t gen[4];
        std::memcpy(gen, gens.at(g), 4);
        if (u16(gen) == link) put16(gen + 2, uint32_t(lower.take(u16(gen + 2))));
        out[3].add(gen);
      }
      for (size_t m = m0; m < m1; ++m) out[2].add(mods.at(m));
    }
    return true;
  }

  // The index of the preset bank:program in phdr, or -1.
  long find(int bank, int program) const {
    const Table& phdr = tables[PHDR];
    for (size_t i = 0; i + 1 < phdr.count(); ++i) {
      if (u16(phdr.at(i) + 20) == program && u16(phdr.at(i) + 22) == bank) return long(i);
    }
    return -1;
  }

  std::vector<uint8_t> cut(int bank, int program) const {
    const long preset = find(bank, program);
    if (preset < 0) return {};
    Table out[TABLES];
    for (int t = 0; t < TABLES; ++t) out[t].record = RECORD_SIZES[t];
    const auto close_header = [&](TableId header, const uint8_t* terminal, size_t bag_field) {
      // The terminal records: the header's names the end of the bags, the
      // bag's the end of the generators and modulators, the rest are zero.
      uint8_t record[46] = {};
      std::memcpy(record, terminal, RECORD_SIZES[header]);
      put16(record + bag_field, uint32_t(out[header + 1].count()));
      out[header].add(record);
      uint8_t bag[4];
      put16(bag, uint32_t(out[header + 3].count()));
      put16(bag + 2, uint32_t(out[header + 2].count()));
      out[header + 1].add(bag);
      const uint8_t zero[10] = {};
      out[header + 2].add(zero);
      out[header + 3].add(zero);
    };

    Renumbering instruments, samples;
    uint8_t header[38];
    std::memcpy(header, tables[PHDR].at(size_t(preset)), 38);
    put16(header + PHDR_BAG, 0);
    out[PHDR].add(header);
    if (!copy_zones(PHDR, size_t(preset), PHDR_BAG, &out[PHDR], instruments, GEN_INSTRUMENT)) return {};
    close_header(PHDR, tables[PHDR].at(tables[PHDR].count() - 1), PHDR_BAG);

    const Table& inst = tables[INST];
    for (size_t n = 0; n < instruments.kept.size(); ++n) {
      const size_t old = instruments.kept[n];
      if (old + 1 >= inst.count()) return {};
      uint8_t record[22];
      std::memcpy(record, inst.at(old), 22);
      put16(record + INST_BAG, uint32_t(out[IBAG].count()));
      out[INST].add(record);
      if (!copy_zones(INST, old, INST_BAG, &out[INST], samples, GEN_SAMPLE_ID)) return {};
    }
    close_header(INST, inst.at(inst.count() - 1), INST_BAG);

    // The other half of a stereo pair comes along, as the link names it.
    const Table& shdr = tables[SHDR];
    for (size_t n = 0; n < samples.kept.size(); ++n) {
      const size_t old = samples.kept[n];
      if (old + 1 >= shdr.count()) return {};
      const uint8_t* s = shdr.at(old);
      if ((u16(s + 44) & LINKED_TYPES) != 0 && size_t(u16(s + 42)) + 1 < shdr.count()) samples.take(u16(s + 42));
    }
    for (size_t old : samples.kept) {
      uint8_t record[46];
      std::memcpy(record, shdr.at(old), 46);
      if ((u16(record + 44) & LINKED_TYPES) != 0) {
        auto partner = samples.index.find(u16(record + 42));
        put16(record + 42, uint32_t(partner != samples.index.end() ? partner->second : 0));
      }
      out[SHDR].add(record);
    }
    out[SHDR].add(shdr.at(shdr.count() - 1));

    size_t size = 4;
    for (const Table& t : out) size += 8 + t.bytes.size();
    std::vector<uint8_t> list(8);
    std::memcpy(list.data(), "LIST", 4);
    put32(list.data() + 4, uint32_t(size));
    list.insert(list.end(), {'p', 'd', 't', 'a'});
    for (int t = 0; t < TABLES; ++t) {
      uint8_t chunk[8];
      std::memcpy(chunk, TABLE_NAMES[t], 4);
      put32(chunk + 4, uint32_t(out[t].bytes.size()));
      list.insert(list.end(), chunk, chunk + 8);
      list.insert(list.end(), out[t].bytes.begin(), out[t].bytes.end());
    }
    return list;
  }

  // The chunks of a RIFF soundfont; false unless its preset data is the
  // last chunk and holds every table.
  bool read(int fd) {
    uint8_t riff[12];
    if (!read_at(fd, 0, riff, 12) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "sfbk", 4) != 0) {
      return false;
    }
    const uint64_t end = 8 + uint64_t(u32(riff + 4));
    for (uint64_t pos = 12; pos + 12 <= end;) {
      uint8_t chunk[12];
      if (!read_at(fd, pos, chunk, 12)) return false;
      const uint64_t next = pos + 8 + u32(chunk + 4) + (u32(chunk + 4) & 1);
      if (std::memcmp(chunk, "LIST", 4) == 0 && std::memcmp(chunk + 8, "pdta", 4) == 0) {
        if (next < end) return false;
        pdta_at = pos;
        return read_tables(fd, pos + 12, pos + 8 + u32(chunk + 4));
      }
      pos = next;
    }
    return false;
  }

  bool read_tables(int fd, uint64_t pos, uint64_t end) {
    for (int t = 0; t < TABLES; ++t) {
      uint8_t chunk[8];
      if (pos + 8 > end || !read_at(fd, pos, chunk, 8) || std::memcmp(chunk, TABLE_NAMES[t], 4) != 0) return false;
      const uint32_t size = u32(chunk + 4);
      if (pos + 8 + size > end || size % RECORD_SIZES[t] != 0 || size == 0) return false;
      tables[t].record = RECORD_SIZES[t];
      tables[t].bytes.resize(size);
      if (!read_at(fd, pos + 8, tables[t].bytes.data(), size)) return false;
      pos += 8 + size;
    }
    return true;
  }
};

PresetFonts::PresetFonts(fluid_synth_t* synth, std::unique_ptr<Index> index)
    : synth_(synth), index_(std::move(index)) {}

PresetFonts::~PresetFonts() {
  std::lock_guard<std::mutex> lock(files_mutex);
  for (const std::string& name : loaded_) files.erase(name);
}

std::unique_ptr<PresetFonts> PresetFonts::open(fluid_synth_t* synth, fluid_settings_t* settings,
                                               const std::string& path) {
  auto index = std::make_unique<Index>();
  index->path = path;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  const bool read = index->read(fd);
  ::close(fd);
  if (!read) return nullptr;
  fluid_sfloader_t* loader = new_fluid_defsfloader(settings);
  if (loader == nullptr) return nullptr;
  fluid_sfloader_set_callbacks(loader, open_file, read_file, seek_file, tell_file, close_file);
  fluid_synth_add_sfloader(synth, loader);  // the synthesizer owns it now
  return std::unique_ptr<PresetFonts>(new PresetFonts(synth, std::move(index)));
}

std::vector<uint8_t> PresetFonts::preset_data(int bank, int program) const { return index_->cut(bank, program); }

bool PresetFonts::load(int bank, int program) {
  if (index_->find(bank, program) < 0) program = 0;
  char name[96];
  std::snprintf(name, sizeof name, "uda-preset:%p:%d:%d", static_cast<void*>(this), bank, program);
  for (const std::string& done : loaded_) {
    if (done == name) return true;
  }
  auto file = std::make_shared<PresetFile>();
  file->path = index_->path;
  file->head = index_->pdta_at;
  file->tail = index_->cut(bank, program);
  if (file->tail.empty()) return false;
  {
    std::lock_guard<std::mutex> lock(files_mutex);
    files[name] = std::move(file);
  }
  if (fluid_synth_sfload(synth_, name, 0) == FLUID_FAILED) {
    std::lock_guard<std::mutex> lock(files_mutex);
    files.erase(name);
    return false;
  }
  loaded_.emplace_back(name);
  return true;
}

}  // namespace pc::sinks
