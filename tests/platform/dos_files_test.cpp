// DOS file calls on real files: names as DOS programs write them, results
// and error codes, a full disk, and hard errors through the critical-error
// vector while the call is in progress.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/pc.h"

namespace {

using pc::headless::FaultKind;
using pc::headless::FileOp;
using pc::headless::Session;

std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  return s;
}

// The DOS form of a host path: upper case, backslashes, a drive letter.
std::string dos_name(const std::string& host) {
  std::string s = "C:" + upper(host);
  std::replace(s.begin(), s.end(), '/', '\\');
  return s;
}

struct DosFiles : ::testing::Test {
  Session m;
};

TEST_F(DosFiles, UpperCasedProgramDirectoryFindsLowerCaseFiles) {
  m.write_file("uda.ini", std::string("settings"));
  // What start-up builds from the program path: the path upper-cased.
  std::string path = upper(pc::dos_program_path());
  path.replace(path.size() - 3, 3, "INI");
  uint16_t handle = 0, done = 0;
  ASSERT_EQ(pc::dos_open(path.c_str(), 0, handle), 0);
  char text[16] = {};
  EXPECT_EQ(pc::dos_read(handle, text, sizeof text, done), 0);
  EXPECT_EQ(done, 8);
  EXPECT_EQ(std::string(text), "settings");
  EXPECT_EQ(pc::dos_close(handle), 0);
}

TEST_F(DosFiles, NewFileKeepsItsNameInTheExistingDirectory) {
  ::mkdir(m.path("logs").c_str(), 0755);
  uint16_t handle = 0, done = 0;
  ASSERT_EQ(pc::dos_create((dos_name(m.dir() + "/LOGS") + "\\Session.LOG").c_str(), 0x20, handle), 0);
  EXPECT_EQ(pc::dos_write(handle, "abc", 3, done), 0);
  EXPECT_EQ(done, 3);
  EXPECT_EQ(pc::dos_close(handle), 0);
  struct stat st;
  EXPECT_EQ(::stat(m.path("logs/Session.LOG").c_str(), &st), 0);
  EXPECT_NE(::stat(m.path("LOGS").c_str(), &st), 0);  // no second directory
  // A later create of the same name in another case replaces that file.
  ASSERT_EQ(pc::dos_create(dos_name(m.dir() + "/logs/SESSION.LOG").c_str(), 0x20, handle), 0);
  EXPECT_EQ(pc::dos_close(handle), 0);
  EXPECT_EQ(m.file_bytes("logs/Session.LOG").size(), 0u);
}

TEST_F(DosFiles, ErrorCodes) {
  ::mkdir(m.path("sub").c_str(), 0755);
  m.write_file("plain.txt", std::string("x"));
  struct Case {
    const char* what;
    std::string path;
    uint8_t mode;
    uint16_t error;
  };
  const Case cases[] = {
      {"missing file", m.dir() + "\\NOPE.TXT", 0, 2},
      {"missing directory", m.dir() + "\\NODIR\\FILE.TXT", 0, 3},
      {"a file used as a directory", m.dir() + "\\PLAIN.TXT\\X", 0, 3},
      {"a directory opened as a file", m.dir() + "\\SUB", 0, 5},
      {"bad access code", m.dir() + "\\PLAIN.TXT", 3, 12},
  };
  for (const Case& c : cases) {
    uint16_t handle = 0;
    EXPECT_EQ(pc::dos_open(c.path.c_str(), c.mode, handle), c.error) << c.what;
  }
  uint16_t done = 0;
  uint32_t position = 0;
  char byte = 0;
  EXPECT_EQ(pc::dos_read(17, &byte, 1, done), 6);
  EXPECT_EQ(pc::dos_close(3), 6);
  EXPECT_EQ(pc::dos_seek(200, 0, 0, position), 6);
  // A handle opened for reading refuses writes.
  uint16_t handle = 0;
  ASSERT_EQ(pc::dos_open(m.path("plain.txt").c_str(), 0, handle), 0);
  EXPECT_EQ(pc::dos_write(handle, "y", 1, done), 5);
  EXPECT_EQ(pc::dos_close(handle), 0);
  EXPECT_EQ(pc::dos_close(handle), 6);
}

TEST_F(DosFiles, HandlesRunOut) {
  m.write_file("a.txt", std::string("x"));
  std::vector<uint16_t> open;
  uint16_t handle = 0, error = 0;
  while ((error = pc::dos_open(m.path("A.TXT").c_str(), 0, handle)) == 0) open.push_back(handle);
  EXPECT_EQ(error, 4);
  EXPECT_EQ(open.size(), 15u);
  for (uint16_t h : open) EXPECT_GE(h, 5);
  for (uint16_t h : open) EXPECT_EQ(pc::dos_close(h), 0);
}

TEST_F(DosFiles, SeekReadWriteAndTruncate) {
  uint16_t handle = 0, done = 0;
  uint32_t position = 0;
  ASSERT_EQ(pc::dos_create(m.path("DATA.BIN").c_str(), 0x20, handle), 0);
  ASSERT_EQ(pc::dos_write(handle, "0123456789", 10, done), 0);
  EXPECT_EQ(pc::dos_seek(handle, 2, 0, position), 0);
  EXPECT_EQ(position, 10u);
  EXPECT_EQ(pc::dos_seek(handle, 1, -4, position), 0);
  EXPECT_EQ(position, 6u);
  char two[3] = {};
  EXPECT_EQ(pc::dos_read(handle, two, 2, done), 0);
  EXPECT_EQ(std::string(two), "67");
  EXPECT_EQ(pc::dos_seek(handle, 0, 3, position), 0);
  EXPECT_EQ(pc::dos_write(handle, "", 0, done), 0);  // cuts the file here
  char rest[16] = {};
  EXPECT_EQ(pc::dos_seek(handle, 0, 0, position), 0);
  EXPECT_EQ(pc::dos_read(handle, rest, sizeof rest, done), 0);
  EXPECT_EQ(done, 3);  // a short read is still a success for DOS
  EXPECT_EQ(pc::dos_seek(handle, 0, -1, position), 1);
  EXPECT_EQ(pc::dos_seek(handle, 3, 0, position), 1);
  EXPECT_EQ(pc::dos_close(handle), 0);
  EXPECT_EQ(m.file_text("DATA.BIN"), "012");
}

// A FIFO, a device or a link to one is refused at once in every mode, and
// stays what it was. (The test holds the FIFO open, so that an open that
// reached it would return rather than wait for a writer.)
TEST_F(DosFiles, OnlyRegularFilesOpenAndNothingBlocks) {
  ASSERT_EQ(::mkfifo(m.path("PIPE").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("PIPE", m.path("LINK").c_str()), 0);
  const int held = ::open(m.path("PIPE").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(held, 0);
  for (const std::string& name : {m.path("PIPE"), m.path("LINK"), std::string("/dev/null")}) {
    uint16_t handle = 0;
    for (uint8_t mode = 0; mode <= 2; ++mode) EXPECT_EQ(pc::dos_open(name.c_str(), mode, handle), 5) << name;
    if (name != "/dev/null") {
      EXPECT_EQ(pc::dos_create(name.c_str(), 0x20, handle), 5) << name;
      EXPECT_EQ(pc::dos_create_new(name.c_str(), 0x20, handle), 5) << name;
    }
  }
  ::close(held);
  struct stat st;
  ASSERT_EQ(::lstat(m.path("PIPE").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(DosFiles, CreateNewRefusesAFileThatIsThere) {
  uint16_t handle = 0, done = 0;
  m.write_file("OLD.LOG", std::string("kept"));
  EXPECT_EQ(pc::dos_create_new("old.log", 0x20, handle), 80);
  EXPECT_EQ(m.file_text("OLD.LOG"), "kept");
  ASSERT_EQ(pc::dos_create_new("NEW.LOG", 0x20, handle), 0);
  EXPECT_EQ(pc::dos_write(handle, "new", 3, done), 0);
  EXPECT_EQ(pc::dos_close(handle), 0);
  EXPECT_EQ(m.file_text("NEW.LOG"), "new");
}

// Past 4 GiB the pointer still moves to the real place, and its position
// reads as POSITION_PAST_32_BITS rather than as a small number.
TEST_F(DosFiles, SeekBeyondFourGigabytes) {
  const off_t length = (off_t(1) << 32) + 6;
  const int fd = ::open(m.path("BIG.DAT").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, "ab", 2, length - 2), 2);
  ::close(fd);
  uint16_t handle = 0, done = 0;
  uint32_t position = 0;
  ASSERT_EQ(pc::dos_open("BIG.DAT", 2, handle), 0);
  EXPECT_EQ(pc::dos_seek(handle, 2, 0, position), 0);
  EXPECT_EQ(position, pc::POSITION_PAST_32_BITS);
  EXPECT_EQ(pc::dos_seek(handle, 1, -1, position), 0);
  char last = 0;
  EXPECT_EQ(pc::dos_read(handle, &last, 1, done), 0);
  EXPECT_EQ(last, 'b');
  EXPECT_EQ(pc::dos_write(handle, "c", 1, done), 0);
  EXPECT_EQ(pc::dos_close(handle), 0);
  struct stat st;
  ASSERT_EQ(::stat(m.path("BIG.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, length + 1);
  ::unlink(m.path("BIG.DAT").c_str());
}

// A lock keeps out every other open of the file until it is let go (each
// handle here is an open of its own, as another program's would be).
TEST_F(DosFiles, LockKeepsOtherOpensOut) {
  m.write_file("SHARED.LOG", std::string("x"));
  uint16_t first = 0, second = 0;
  ASSERT_EQ(pc::dos_open("SHARED.LOG", 2, first), 0);
  ASSERT_EQ(pc::dos_open("SHARED.LOG", 2, second), 0);
  EXPECT_EQ(pc::dos_lock(first, 0, 0, 0xFFFFFFFF), 0);
  EXPECT_EQ(pc::dos_lock(second, 0, 0, 0xFFFFFFFF), 33);
  EXPECT_EQ(pc::dos_lock(second, 0, 1u << 31, 10), 33);  // far past the end too
  EXPECT_EQ(pc::dos_lock(first, 1, 0, 0xFFFFFFFF), 0);
  EXPECT_EQ(pc::dos_lock(second, 0, 0, 0xFFFFFFFF), 0);
  EXPECT_EQ(pc::dos_close(second), 0);  // closing lets the lock go
  EXPECT_EQ(pc::dos_lock(first, 0, 0, 0xFFFFFFFF), 0);
  EXPECT_EQ(pc::dos_lock(first, 2, 0, 1), 1);
  EXPECT_EQ(pc::dos_close(first), 0);
}

TEST_F(DosFiles, RenameReplacesAndDeleteRemoves) {
  m.write_file("uda.ini", std::string("old"));
  m.write_file("uda.new", std::string("new"));
  EXPECT_EQ(pc::dos_rename(m.path("UDA.NEW").c_str(), m.path("UDA.INI").c_str()), 0);
  EXPECT_EQ(m.file_text("uda.ini"), "new");
  EXPECT_FALSE(m.file_exists("uda.new"));
  EXPECT_EQ(pc::dos_rename(m.path("UDA.NEW").c_str(), m.path("X.INI").c_str()), 2);
  EXPECT_EQ(pc::dos_delete(m.path("UDA.INI").c_str()), 0);
  EXPECT_FALSE(m.file_exists("uda.ini"));
  EXPECT_EQ(pc::dos_delete(m.path("UDA.INI").c_str()), 2);
}

TEST_F(DosFiles, FullDiskGivesAShortWrite) {
  uint16_t handle = 0, done = 99;
  ASSERT_EQ(pc::dos_create(m.path("FULL.DAT").c_str(), 0x20, handle), 0);
  m.fault("full.dat", FileOp::WRITE, FaultKind::DISK_FULL, 1);
  EXPECT_EQ(pc::dos_write(handle, "abcd", 4, done), 0);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(pc::dos_write(handle, "abcd", 4, done), 0);  // the fault was for one call
  EXPECT_EQ(done, 4);
  EXPECT_EQ(pc::dos_close(handle), 0);
  EXPECT_EQ(m.file_text("FULL.DAT"), "abcd");
}

// ---- Critical errors ----------------------------------------------------------

struct Raised {
  uint16_t di, ax;
};
std::vector<Raised> raised;
std::vector<uint8_t> answers;  // AL for each call, in turn

void critical_handler(pc::Regs& regs) {
  raised.push_back({regs.di, regs.ax});
  const uint8_t al = answers.empty() ? 3 : answers.front();
  if (!answers.empty()) answers.erase(answers.begin());
  regs.ax = uint16_t((regs.ax & 0xFF00) | al);
}

struct CriticalErrors : DosFiles {
  void SetUp() override {
    raised.clear();
    answers.clear();
    pc::dos_set_vector(pc::INT_CRITICAL_ERROR, critical_handler);
    m.write_file("data.bin", std::string("0123456789"));
  }
  uint16_t open_data(uint8_t mode = 2) {
    uint16_t handle = 0;
    EXPECT_EQ(pc::dos_open(m.path("DATA.BIN").c_str(), mode, handle), 0);
    return handle;
  }
};

TEST_F(CriticalErrors, CodeAndDeviceInfoByFault) {
  struct Case {
    const char* what;
    FileOp op;
    FaultKind kind;
    uint16_t di, ax;
  };
  // AH: ignore, retry and fail allowed (bits 5, 4, 3), bit 0 for a write; AL: drive C.
  const Case cases[] = {
      {"read fault", FileOp::READ, FaultKind::IO_ERROR, 11, 0x3802},
      {"write fault", FileOp::WRITE, FaultKind::IO_ERROR, 10, 0x3902},
      {"write-protected", FileOp::WRITE, FaultKind::READ_ONLY, 0, 0x3902},
      {"drive not ready on read", FileOp::READ, FaultKind::VANISHED, 2, 0x3802},
      {"general failure on seek", FileOp::SEEK, FaultKind::IO_ERROR, 12, 0x3802},
  };
  for (const Case& c : cases) {
    raised.clear();
    const uint16_t handle = open_data();
    m.fault("DATA.BIN", c.op, c.kind, 1);
    char buffer[4];
    uint16_t done = 0;
    uint32_t position = 0;
    uint16_t result = 0;
    if (c.op == FileOp::READ) result = pc::dos_read(handle, buffer, 4, done);
    if (c.op == FileOp::WRITE) result = pc::dos_write(handle, "abcd", 4, done);
    if (c.op == FileOp::SEEK) result = pc::dos_seek(handle, 0, 2, position);
    EXPECT_EQ(result, 83) << c.what;  // the handler answered fail
    ASSERT_EQ(raised.size(), 1u) << c.what;
    EXPECT_EQ(raised[0].di, c.di) << c.what;
    EXPECT_EQ(raised[0].ax, c.ax) << c.what;
    EXPECT_EQ(pc::dos_close(handle), 0);
  }
}

TEST_F(CriticalErrors, RetryRepeatsTheCallUntilItWorks) {
  const uint16_t handle = open_data();
  m.fault("data.bin", FileOp::WRITE, FaultKind::IO_ERROR, 3);  // the next three attempts fail
  answers = {1, 1, 1};
  uint16_t done = 0;
  EXPECT_EQ(pc::dos_write(handle, "ab", 2, done), 0);
  EXPECT_EQ(raised.size(), 3u);
  EXPECT_EQ(done, 2);
  EXPECT_EQ(pc::dos_close(handle), 0);
  EXPECT_EQ(m.file_text("data.bin"), "ab23456789");
}

TEST_F(CriticalErrors, IgnoreAndFailResults) {
  struct Case {
    const char* what;
    FileOp op;
    uint8_t answer;
    uint16_t result;
  };
  const Case cases[] = {
      {"ignored read", FileOp::READ, 0, 0},      {"failed read", FileOp::READ, 3, 83},
      {"ignored write", FileOp::WRITE, 0, 0},    {"failed write", FileOp::WRITE, 3, 83},
      {"ignored open", FileOp::OPEN, 0, 5},      {"failed open", FileOp::OPEN, 3, 83},
      {"ignored create", FileOp::CREATE, 0, 5},  {"failed create", FileOp::CREATE, 3, 83},
      {"unhooked vector", FileOp::READ, 9, 83},
  };
  for (const Case& c : cases) {
    raised.clear();
    answers = {c.answer};
    if (c.answer == 9) pc::dos_set_vector(pc::INT_CRITICAL_ERROR, pc::iret);
    m.fault("DATA.BIN", c.op, FaultKind::IO_ERROR, 1);
    uint16_t handle = 0, done = 77, result = 0;
    char buffer[4] = {};
    if (c.op == FileOp::OPEN) {
      result = pc::dos_open(m.path("DATA.BIN").c_str(), 0, handle);
    } else if (c.op == FileOp::CREATE) {
      result = pc::dos_create(m.path("DATA.BIN").c_str(), 0x20, handle);
    } else {
      handle = open_data();
      result = c.op == FileOp::READ ? pc::dos_read(handle, buffer, 4, done) : pc::dos_write(handle, "zz", 2, done);
      EXPECT_EQ(done, 0) << c.what;  // nothing transferred
      pc::dos_close(handle);
    }
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(raised.size(), c.answer == 9 ? 0u : 1u) << c.what;
  }
  EXPECT_EQ(m.file_text("data.bin"), "0123456789");
}

void exit_routine() { pc::stdout_write("exit list ran\n"); }

TEST_F(CriticalErrors, AbortEndsTheProgramInOrder) {
  const int code = m.run([this] {
    pc::exit_register(exit_routine);
    pc::video_set_mode(3);
    const uint16_t handle = open_data();
    m.fault("DATA.BIN", FileOp::READ, FaultKind::VANISHED);
    answers = {2};
    char buffer[4];
    uint16_t done = 0;
    pc::dos_read(handle, buffer, 4, done);
    ADD_FAILURE() << "the read returned after abort";
  });
  EXPECT_EQ(code, 2);
  EXPECT_FALSE(m.screen_taken());
  EXPECT_EQ(m.stdout_text(), "exit list ran\n");
}

}  // namespace
