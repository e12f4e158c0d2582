// FormatString: the module's printf-style formatter, the same code on every
// build. The system's own formatter knows no "%.*s" (it would take the length
// for a string pointer), and the messages need exactly that, so the few
// directives the messages use are formatted here, within the destination's
// size and the system's limit of 1024 characters. The same parsing tells
// which arguments a format reads, so that a translated message is used as a
// format only when it reads what its callers pass.
#include <stdarg.h>

#include "platform/Text.h"

namespace {

// Characters go out while room is left; the terminator's byte is kept back.
struct Output {
  char* next;
  size_t room;
  int length;

  void Put(char c) {
    if (room == 0)
      return;
    *next++ = c;
    room--;
    length++;
  }
  void Repeat(char c, int n) {
    for (; n > 0 && room > 0; n--)
      Put(c);
  }
};

struct Directive {
  bool leftAlign = false;
  bool alternate = false;
  bool zeroPad = false;
  int width = 0;
  int precision = -1;              // none
  bool precisionArgument = false;  // ".*": the precision is the next argument
};

// Digit runs are capped: no field can be wider than the whole output.
int ParseCount(const char*& p) {
  int value = 0;
  for (; *p >= '0' && *p <= '9'; p++) {
    if (value < static_cast<int>(kFormatLimit))
      value = value * 10 + (*p - '0');
  }
  return value < static_cast<int>(kFormatLimit) ? value : static_cast<int>(kFormatLimit);
}

void PutText(Output& out, const Directive& d, const char* text) {
  if (text == nullptr)
    text = "(null)";
  int length = 0;
  while ((d.precision < 0 || length < d.precision) && text[length] != '\0')
    length++;
  if (!d.leftAlign)
    out.Repeat(' ', d.width - length);
  for (int i = 0; i < length; i++)
    out.Put(text[i]);
  if (d.leftAlign)
    out.Repeat(' ', d.width - length);
}

void PutNumber(Output& out, const Directive& d, uint32_t magnitude, bool negative, uint32_t base,
               bool upper) {
  const char* digitSet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char digits[16];
  int count = 0;
  for (uint32_t v = magnitude; v != 0; v /= base)
    digits[count++] = digitSet[v % base];
  const int minimumDigits = d.precision >= 0 ? d.precision : 1;
  const int zeros = minimumDigits > count ? minimumDigits - count : 0;
  const char* prefix = negative                                        ? "-"
                       : (d.alternate && base == 16 && magnitude != 0) ? (upper ? "0X" : "0x")
                                                                       : "";
  int prefixLength = 0;
  while (prefix[prefixLength] != '\0')
    prefixLength++;
  const int body = prefixLength + zeros + count;
  const bool padWithZeros = d.zeroPad && !d.leftAlign && d.precision < 0;
  if (!d.leftAlign && !padWithZeros)
    out.Repeat(' ', d.width - body);
  for (int i = 0; i < prefixLength; i++)
    out.Put(prefix[i]);
  if (padWithZeros)
    out.Repeat('0', d.width - body);
  out.Repeat('0', zeros);
  while (count > 0)
    out.Put(digits[--count]);
  if (d.leftAlign)
    out.Repeat(' ', d.width - body);
}

// Reads the flags, width, precision and size letters after a '%'.
Directive ParseDirective(const char*& p) {
  Directive d;
  for (;; p++) {
    if (*p == '-')
      d.leftAlign = true;
    else if (*p == '#')
      d.alternate = true;
    else if (*p == '0')
      d.zeroPad = true;
    else
      break;
  }
  d.width = ParseCount(p);
  if (*p == '.') {
    p++;
    if (*p == '*') {
      p++;
      d.precisionArgument = true;
    } else {
      d.precision = ParseCount(p);
    }
  }
  while (*p == 'h' || *p == 'l')
    p++;  // ints are 32-bit, text is narrow
  return d;
}

// What a directive reads from the arguments; the letters are those that
// FormatStringV's switch takes an argument for.
enum class ArgumentKind { None, Number, Text };

ArgumentKind ArgumentOf(char type) {
  switch (type) {
    case 's':
      return ArgumentKind::Text;
    case 'c':
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
      return ArgumentKind::Number;
    default:
      return ArgumentKind::None;
  }
}

// The arguments a format reads, one at a time and in order, parsed exactly
// as FormatStringV parses them (a ".*" precision reads a number first).
class ArgumentWalk {
public:
  explicit ArgumentWalk(const char* format) : p(format) {}

  ArgumentKind Next() {
    if (queued != ArgumentKind::None) {
      const ArgumentKind kind = queued;
      queued = ArgumentKind::None;
      return kind;
    }
    while (*p != '\0') {
      if (*p++ != '%')
        continue;
      const Directive d = ParseDirective(p);
      const ArgumentKind kind = *p != '\0' ? ArgumentOf(*p++) : ArgumentKind::None;
      if (d.precisionArgument) {
        queued = kind;
        return ArgumentKind::Number;
      }
      if (kind != ArgumentKind::None)
        return kind;
    }
    return ArgumentKind::None;
  }

private:
  const char* p;
  ArgumentKind queued = ArgumentKind::None;
};

}  // namespace

int FormatStringV(char* destination, size_t size, const char* format, va_list arguments) {
  if (size == 0)
    return 0;
  if (size > kFormatLimit)
    size = kFormatLimit;
  Output out{destination, size - 1, 0};
  va_list args;
  va_copy(args, arguments);
  for (const char* p = format; *p != '\0';) {
    if (*p != '%') {
      out.Put(*p++);
      continue;
    }
    p++;
    Directive d = ParseDirective(p);
    if (d.precisionArgument) {
      const int given = va_arg(args, int);
      d.precision = given < 0 ? -1 : given;
    }
    const char type = *p;
    if (type == '\0')
      break;
    p++;
    switch (type) {
      case 's':
        PutText(out, d, va_arg(args, const char*));
        break;
      case 'c': {
        const char c = static_cast<char>(va_arg(args, int));
        if (!d.leftAlign)
          out.Repeat(' ', d.width - 1);
        out.Put(c);
        if (d.leftAlign)
          out.Repeat(' ', d.width - 1);
        break;
      }
      case 'd':
      case 'i': {
        const int32_t value = va_arg(args, int32_t);
        const uint32_t magnitude =
            value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
        PutNumber(out, d, magnitude, value < 0, 10, false);
        break;
      }
      case 'u':
        PutNumber(out, d, va_arg(args, uint32_t), false, 10, false);
        break;
      case 'x':
      case 'X':
        PutNumber(out, d, va_arg(args, uint32_t), false, 16, type == 'X');
        break;
      default:
        out.Put(type);  // "%%", and an unknown letter stands for itself
        break;
    }
  }
  va_end(args);
  *out.next = '\0';
  return out.length;
}

int FormatString(char* destination, size_t size, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int length = FormatStringV(destination, size, format, arguments);
  va_end(arguments);
  return length;
}

bool FormatsReadSameArguments(const char* a, const char* b) {
  ArgumentWalk first(a), second(b);
  for (;;) {
    const ArgumentKind kind = first.Next();
    if (kind != second.Next())
      return false;
    if (kind == ArgumentKind::None)
      return true;
  }
}
