// The writer's output compared byte for byte with archives worked out by
// hand from the format's field tables, so that the writer is checked against
// the format itself and not only against our reader. Every header CRC below
// is the low 16 bits of the standard CRC-32 of the header from offset 2 on,
// worked out with an independent CRC-32 (not the project's).
#include <gtest/gtest.h>

#include "tools/writer/ArchiveWriter.h"

using namespace yulwriter;

namespace {

// 2024-01-02 03:04:06 as a DOS time: year 44 << 25 | month 1 << 21 |
// day 2 << 16 | hour 3 << 11 | minute 4 << 5 | seconds / 2 = 3.
#define DOS_TIME 0x83, 0x18, 0x22, 0x58

const uint8_t kOneVolume[] = {
    // marker "Yul!" 1A 07 00
    0x59,
    0x75,
    0x6C,
    0x21,
    0x1A,
    0x07,
    0x00,
    // Main block: CRC, type 73, flags Solid | NewNumbering | HasEncryptVersion
    // (0x0218), size 14; reserved u16 and u32; encryption version 29
    0x93,
    0xD7,
    0x73,
    0x18,
    0x02,
    0x0E,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x1D,
    // Service block "CMT": CRC, type 7A, flags 0, size 35
    0x99,
    0x18,
    0x7A,
    0x00,
    0x00,
    0x23,
    0x00,
    0x02,
    0x00,
    0x00,
    0x00,  // packSizeLow 2
    0x02,
    0x00,
    0x00,
    0x00,  // unpSizeLow 2
    0x02,  // host system: Windows
    0x0E,
    0x0E,
    0x17,
    0x4D,  // fileCrc: CRC-32 of "Hi"
    DOS_TIME,
    0x1D,
    0x30,  // version 29, method stored
    0x03,
    0x00,  // nameSize 3
    0x00,
    0x00,
    0x00,
    0x00,  // attributes: bit 0 clear, narrow text
    'C',
    'M',
    'T',
    'H',
    'i',  // the data
    // File block: CRC, type 74, flags ExtendedTimes | HasSalt | LargeSizes
    // (0x1500), size 63
    0xFF,
    0x91,
    0x74,
    0x00,
    0x15,
    0x3F,
    0x00,
    0x05,
    0x00,
    0x00,
    0x00,  // packSizeLow 5
    0x05,
    0x00,
    0x00,
    0x00,  // unpSizeLow 5
    0x02,
    0x86,
    0xA6,
    0x10,
    0x36,  // CRC-32 of "hello"
    DOS_TIME,
    0x1D,
    0x30,
    0x05,
    0x00,  // nameSize 5
    0x20,
    0x00,
    0x00,
    0x00,  // attributes: archive
    0x00,
    0x00,
    0x00,
    0x00,  // packSizeHigh
    0x00,
    0x00,
    0x00,
    0x00,  // unpSizeHigh
    'a',
    '.',
    't',
    'x',
    't',
    0x01,
    0x02,
    0x03,
    0x04,
    0x05,
    0x06,
    0x07,
    0x08,  // salt
    // extFlags 0xF900: modification nibble F (present, one second more,
    // three remainder bytes), creation nibble 9 (present, one byte)
    0x00,
    0xF9,
    0x56,
    0x34,
    0x12,  // modification remainder 0x123456, lowest byte first
    0x7D,
    0xBF,
    0x9F,
    0x57,  // creation DOS time 2023-12-31 23:59:58
    0x12,  // creation remainder 0x120000: its high byte only
    'h',
    'e',
    'l',
    'l',
    'o',
    // File block, a directory: flags Directory (0x00E0), size 33, no data
    0xFB,
    0x1C,
    0x74,
    0xE0,
    0x00,
    0x21,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x02,
    0x00,
    0x00,
    0x00,
    0x00,  // CRC-32 of nothing
    DOS_TIME,
    0x1D,
    0x30,
    0x01,
    0x00,
    0x10,
    0x00,
    0x00,
    0x00,  // attributes: directory
    'd',
    // End block: flags HasVolumeNumber, size 9, volume number 0
    0x48,
    0x96,
    0x7B,
    0x08,
    0x00,
    0x09,
    0x00,
    0x00,
    0x00,
};

TEST(WriterGolden, OneVolumeWithCommentTimesSaltLargeSizesAndDirectory) {
  ArchiveOptions options;
  options.mainFlags = MainFlags::Solid | MainFlags::NewNumbering;
  options.encryptVersion = 29;
  ArchiveWriter writer(options);
  EntryOptions comment = CommentEntry(std::string("Hi"));
  writer.AddEntry(comment);

  EntryOptions file = FileEntry("a.txt", {'h', 'e', 'l', 'l', 'o'});
  file.largeSizes = true;
  file.salt = Salt{1, 2, 3, 4, 5, 6, 7, 8};
  file.extendedTimes = true;
  file.times[kModification] = {true, 0, true, 0x123456, -1};
  file.times[kCreation] = {true, MakeDosTime(2023, 12, 31, 23, 59, 58), false, 0x120000, -1};
  writer.AddEntry(file);
  writer.AddEntry(DirectoryEntry("d"));
  EndOptions end;
  end.volumeNumber = 0;
  writer.Finish(end);

  const std::vector<uint8_t> expected(kOneVolume, kOneVolume + sizeof(kOneVolume));
  EXPECT_EQ(writer.Bytes(), expected);
}

// "hello" split after two bytes across two volumes.
const uint8_t kFirstVolume[] = {
    0x59,
    0x75,
    0x6C,
    0x21,
    0x1A,
    0x07,
    0x00,
    // Main: flags Volume | NewNumbering | FirstVolume (0x0111), size 13
    0x5A,
    0x6E,
    0x73,
    0x11,
    0x01,
    0x0D,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    // File, first part: flags ContinuesInNext (0x0002), size 37
    0xB8,
    0xC4,
    0x74,
    0x02,
    0x00,
    0x25,
    0x00,
    0x02,
    0x00,
    0x00,
    0x00,  // packSizeLow 2: this part
    0x05,
    0x00,
    0x00,
    0x00,  // unpSizeLow 5: the whole entry
    0x02,
    0x87,
    0x66,
    0x25,
    0xD1,  // CRC-32 of this part's bytes "he"
    DOS_TIME,
    0x1D,
    0x30,
    0x05,
    0x00,
    0x20,
    0x00,
    0x00,
    0x00,
    'a',
    '.',
    't',
    'x',
    't',
    'h',
    'e',
    // End: flags NextVolume, size 7
    0x61,
    0xD7,
    0x7B,
    0x01,
    0x00,
    0x07,
    0x00,
};

const uint8_t kSecondVolume[] = {
    0x59,
    0x75,
    0x6C,
    0x21,
    0x1A,
    0x07,
    0x00,
    // Main: flags Volume | NewNumbering (0x0011), size 13
    0x19,
    0x7A,
    0x73,
    0x11,
    0x00,
    0x0D,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    // File, last part: flags ContinuedFromPrevious (0x0001), size 37
    0x5F,
    0x53,
    0x74,
    0x01,
    0x00,
    0x25,
    0x00,
    0x03,
    0x00,
    0x00,
    0x00,  // packSizeLow 3
    0x05,
    0x00,
    0x00,
    0x00,
    0x02,
    0x86,
    0xA6,
    0x10,
    0x36,  // the last part carries the CRC-32 of "hello"
    DOS_TIME,
    0x1D,
    0x30,
    0x05,
    0x00,
    0x20,
    0x00,
    0x00,
    0x00,
    'a',
    '.',
    't',
    'x',
    't',
    'l',
    'l',
    'o',
    // End: flags 0, size 7
    0x04,
    0xB0,
    0x7B,
    0x00,
    0x00,
    0x07,
    0x00,
};

TEST(WriterGolden, EntrySplitAcrossTwoVolumes) {
  ArchiveOptions options;
  options.mainFlags = MainFlags::Volume | MainFlags::NewNumbering;
  ArchiveWriter writer(options);
  EntryOptions file = FileEntry("a.txt", {'h', 'e', 'l', 'l', 'o'});
  file.splitAfter = {2};
  writer.AddEntry(file);
  writer.Finish();

  ASSERT_EQ(writer.Volumes().size(), 2u);
  EXPECT_EQ(writer.Volumes()[0],
            std::vector<uint8_t>(kFirstVolume, kFirstVolume + sizeof(kFirstVolume)));
  EXPECT_EQ(writer.Volumes()[1],
            std::vector<uint8_t>(kSecondVolume, kSecondVolume + sizeof(kSecondVolume)));
}

}  // namespace
