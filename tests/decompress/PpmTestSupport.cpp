// The model walk and the chain decoding of the PPM tests.
#include "PpmTestSupport.h"

#include <algorithm>
#include <bitset>

#include "MemoryFlow.h"
#include "decompress/LzDecoder.h"

namespace ppmtest {

namespace {

class Walk {
public:
  explicit Walk(const PpmModel& m) : m_(m), h_(m.heap) {}

  std::string Run() {
    if (h_.allocatedSize == 0)
      return m_.currentContext == 0 ? "" : "a context without memory";
    if (h_.textPos > h_.unitsStart || h_.unitsStart > h_.lowUnit || h_.lowUnit > h_.highUnit ||
        h_.highUnit > h_.allocatedSize)
      return "the areas are out of order";
    if ((h_.allocatedSize - h_.unitsStart) % kPpmUnitSize != 0)
      return "the unit area is not whole units";
    // The untouched gap is a range that no block may enter, not marked unit
    // by unit: a 256 MiB model would take seconds under the fuzzer.
    used_.assign((h_.allocatedSize - h_.unitsStart) / kPpmUnitSize, false);
    if (!FreeLists())
      return error_;
    uint32_t root = m_.currentContext;
    for (uint32_t depth = 0; m_.ValidContext(root) && m_.Suffix(root) != 0; depth++) {
      if (depth > kPpmMaxOrder)
        return "the suffix chain is too long";
      root = m_.Suffix(root);
    }
    if (!m_.ValidContext(root) || !Context(root))
      return error_.empty() ? "the current context leads to no root" : error_;
    if (m_.StatsCount(root) != kPpmSymbols)
      return "the root lacks symbols";
    // Every context, through the successors of the states: contexts one
    // order longer, or at the largest order the next one of that order.
    // A context is seen at most once: it lies in the unit area, one flag
    // per unit (any other offset fails its own check when first met).
    std::vector<uint32_t> stack{root};
    seen_.assign(used_.size(), false);
    See(root);
    while (!stack.empty()) {
      const uint32_t c = stack.back();
      stack.pop_back();
      uint32_t order = 0;
      for (uint32_t up = c; m_.Suffix(up) != 0 && order <= m_.maxOrder; up = m_.Suffix(up))
        order++;
      if (order > m_.maxOrder)
        return "a context longer than the order";
      for (uint32_t s : States(c)) {
        uint32_t child = m_.Successor(s);
        if (!m_.IsContext(child) || Seen(child))
          continue;
        See(child);
        if (!Context(child))
          return error_;
        stack.push_back(child);
      }
    }
    if (!Seen(m_.currentContext))
      return "the current context is not reachable from the root";
    if (m_.hitState == 0)
      return "no hit state for the next symbol";
    return "";
  }

private:
  bool Fail(const std::string& what) {
    error_ = what;
    return false;
  }

  // The unit of an offset in the unit area, or used_.size() for any other.
  size_t UnitOf(uint32_t block) const {
    if (block < h_.unitsStart || (block - h_.unitsStart) % kPpmUnitSize != 0)
      return used_.size();
    return std::min<size_t>((block - h_.unitsStart) / kPpmUnitSize, used_.size());
  }
  bool Seen(uint32_t c) const {
    const size_t u = UnitOf(c);
    return u < seen_.size() && seen_[u];
  }
  void See(uint32_t c) {
    const size_t u = UnitOf(c);
    if (u < seen_.size())
      seen_[u] = true;
  }

  bool Mark(uint32_t block, uint32_t units) {
    if (block < h_.unitsStart || (block - h_.unitsStart) % kPpmUnitSize != 0 ||
        block + units * kPpmUnitSize > h_.allocatedSize ||
        (h_.lowUnit != h_.highUnit && block < h_.highUnit &&
         block + units * kPpmUnitSize > h_.lowUnit))
      return false;
    for (uint32_t i = 0; i < units; i++) {
      size_t u = (block - h_.unitsStart) / kPpmUnitSize + i;
      if (used_[u])
        return false;
      used_[u] = true;
    }
    return true;
  }

  bool FreeLists() {
    for (int i = 0; i < kPpmClassCount; i++) {
      size_t n = 0;
      for (uint32_t b = h_.freeLists[i]; b != 0; n++) {
        if (n > used_.size() || !Mark(b, h_.indexToUnits[i]))
          return Fail("free list " + std::to_string(i) + " overlaps or leaves the heap");
        uint32_t next;
        memcpy(&next, h_.At(b), 4);
        b = next;
      }
    }
    return true;
  }

  // The states of a context, without a heap allocation (the walk runs
  // after every input of the PPM fuzz targets).
  struct StateList {
    uint32_t count = 0;
    uint32_t at[kPpmSymbols];
    const uint32_t* begin() const { return at; }
    const uint32_t* end() const { return at + count; }
  };
  StateList States(uint32_t c) const {
    StateList out;
    const uint32_t n = m_.StatsCount(c);
    if (n == 1) {
      out.at[out.count++] = PpmModel::OneState(c);
      return out;
    }
    for (uint32_t i = 0; i < n && i < kPpmSymbols; i++)
      out.at[out.count++] = PpmModel::StateAt(m_.Stats(c), i);
    return out;
  }

  bool Context(uint32_t c) {
    if (!Mark(c, 1))
      return Fail("a context overlaps or leaves the unit area");
    const uint32_t n = m_.StatsCount(c);
    if (n < 1 || n > kPpmSymbols)
      return Fail("a state count of " + std::to_string(n));
    if (n > 1 && !Mark(m_.Stats(c), h_.ClassUnits((n + 1) / 2)))
      return Fail("a state list overlaps or leaves the unit area");
    std::bitset<kPpmSymbols> symbols;
    uint32_t sum = 0;
    for (uint32_t s : States(c)) {
      if (symbols.test(m_.Symbol(s)))
        return Fail("a symbol twice in one context");
      symbols.set(m_.Symbol(s));
      if (m_.Freq(s) == 0 || m_.Freq(s) > kPpmStateFreqCap)
        return Fail("a frequency of " + std::to_string(m_.Freq(s)));
      sum += m_.Freq(s);
    }
    if (n > 1 && m_.FreqSum(c) <= sum)
      return Fail("a frequency sum without an escape share");
    const uint32_t suffix = m_.Suffix(c);
    if (suffix != 0) {
      if (!m_.ValidContext(suffix) || m_.StatsCount(suffix) < n)
        return Fail("a suffix smaller than its context");
      if (m_.StatsCount(suffix) > kPpmSymbols)
        return Fail("a suffix state count of " + std::to_string(m_.StatsCount(suffix)));
      std::bitset<kPpmSymbols> known;
      for (uint32_t s : States(suffix))
        known.set(m_.Symbol(s));
      if ((symbols & ~known).any())
        return Fail("a symbol its suffix does not know");
    }
    return true;
  }

  const PpmModel& m_;
  const PpmHeap& h_;
  std::vector<bool> used_;
  std::vector<bool> seen_;
  std::string error_;
};

}  // namespace

std::string CheckModel(const PpmModel& model) { return Walk(model).Run(); }

std::vector<Bytes> DecodeChain(LzDecoder& decoder, const std::vector<Entry>& entries,
                               bool firstSolid, int32_t chunk) {
  MemoryFlow& flow = *static_cast<MemoryFlow*>(decoder.dataFlow);
  std::vector<Bytes> out;
  for (size_t i = 0; i < entries.size(); i++) {
    flow.SetPacked(entries[i].packed);
    flow.SetChunk(chunk);
    flow.ClearOutput();
    decoder.outputLimit = entries[i].size;
    decoder.Decompress(29, i > 0 || firstSolid);
    out.push_back(flow.output);
  }
  return out;
}

}  // namespace ppmtest
