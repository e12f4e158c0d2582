// The table of named character references. Latin-1's names stand in the
// order of their code points, so a name's place gives its character; the
// others have their code points beside them.
#include "viewer/HtmlEntities.h"

#include "viewer/TextConversions.h"

namespace {

constexpr uint32_t kLatin1First = 0xA0;

// The names of U+00A0 to U+00FF, each ended by a blank.
constexpr char kLatin1Names[] =
    "nbsp iexcl cent pound curren yen brvbar sect uml copy ordf laquo not shy reg macr "
    "deg plusmn sup2 sup3 acute micro para middot cedil sup1 ordm raquo frac14 frac12 frac34 "
    "iquest Agrave Aacute Acirc Atilde Auml Aring AElig Ccedil Egrave Eacute Ecirc Euml "
    "Igrave Iacute Icirc Iuml ETH Ntilde Ograve Oacute Ocirc Otilde Ouml times Oslash "
    "Ugrave Uacute Ucirc Uuml Yacute THORN szlig agrave aacute acirc atilde auml aring "
    "aelig ccedil egrave eacute ecirc euml igrave iacute icirc iuml eth ntilde ograve "
    "oacute ocirc otilde ouml divide oslash ugrave uacute ucirc uuml yacute thorn yuml ";

// The other names, each ended by a blank, and their code points in the
// same order.
constexpr char kOtherNames[] =
    "quot amp apos lt gt OElig oelig Scaron scaron Yuml fnof circ tilde ndash mdash lsquo "
    "rsquo sbquo ldquo rdquo bdquo dagger Dagger bull hellip permil lsaquo rsaquo euro trade ";
constexpr uint16_t kOtherCodePoints[] = {
    0x22,   0x26,   0x27,   0x3C,   0x3E,   0x152,  0x153,  0x160,  0x161,  0x178,
    0x192,  0x2C6,  0x2DC,  0x2013, 0x2014, 0x2018, 0x2019, 0x201A, 0x201C, 0x201D,
    0x201E, 0x2020, 0x2021, 0x2022, 0x2026, 0x2030, 0x2039, 0x203A, 0x20AC, 0x2122,
};

static_assert(CountWords(kLatin1Names) == 0x100 - kLatin1First, "one name for each character");
static_assert(CountWords(kOtherNames) == sizeof kOtherCodePoints / sizeof kOtherCodePoints[0],
              "one code point for each name");

}  // namespace

uint32_t FindNamedEntity(const char* name, size_t length) {
  int place = FindWord(kLatin1Names, name, length, 0);
  if (place >= 0)
    return kLatin1First + static_cast<uint32_t>(place);
  place = FindWord(kOtherNames, name, length, 0);
  return place >= 0 ? kOtherCodePoints[place] : 0;
}
