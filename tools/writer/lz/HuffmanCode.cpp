// Huffman code lengths by the classic two-smallest merge, then limited to the
// maximum length by lengthening the deepest short codes until the Kraft sum
// fits again.
#include "tools/writer/lz/HuffmanCode.h"

#include <algorithm>
#include <queue>

namespace lzwriter {

std::vector<uint8_t> BuildCodeLengths(const std::vector<uint64_t>& freqs, int maxLength) {
  const size_t n = freqs.size();
  std::vector<uint8_t> lengths(n, 0);
  std::vector<size_t> used;
  for (size_t i = 0; i < n; i++)
    if (freqs[i] != 0)
      used.push_back(i);
  if (used.empty())
    return lengths;
  if (used.size() == 1) {
    lengths[used[0]] = 1;
    return lengths;
  }

  // Tree nodes: leaves first, then merged nodes; parent links give depths.
  struct Node {
    uint64_t weight;
    size_t index;
    bool operator>(const Node& o) const {
      return weight != o.weight ? weight > o.weight : index > o.index;
    }
  };
  std::vector<size_t> parent(used.size() * 2, 0);
  std::priority_queue<Node, std::vector<Node>, std::greater<Node>> heap;
  for (size_t i = 0; i < used.size(); i++)
    heap.push({freqs[used[i]], i});
  size_t next = used.size();
  while (heap.size() > 1) {
    Node a = heap.top();
    heap.pop();
    Node b = heap.top();
    heap.pop();
    parent[a.index] = next;
    parent[b.index] = next;
    heap.push({a.weight + b.weight, next});
    next++;
  }
  const size_t root = next - 1;
  std::vector<int> depth(next, 0);
  for (size_t i = root; i-- > 0;)
    depth[i] = depth[parent[i]] + 1;

  std::vector<int> len(used.size());
  for (size_t i = 0; i < used.size(); i++)
    len[i] = std::min(depth[i], maxLength);

  // Kraft sum in units of 2^-maxLength; too many short codes are fixed by
  // lengthening the longest code that is still below the limit, taking the
  // least frequent symbol among equals.
  auto kraft = [&] {
    uint64_t sum = 0;
    for (int l : len)
      sum += uint64_t(1) << (maxLength - l);
    return sum;
  };
  uint64_t sum = kraft();
  const uint64_t full = uint64_t(1) << maxLength;
  while (sum > full) {
    size_t best = used.size();
    for (size_t i = 0; i < used.size(); i++) {
      if (len[i] >= maxLength)
        continue;
      if (best == used.size() || len[i] > len[best] ||
          (len[i] == len[best] && freqs[used[i]] < freqs[used[best]]))
        best = i;
    }
    sum -= uint64_t(1) << (maxLength - len[best] - 1);
    len[best]++;
  }
  for (size_t i = 0; i < used.size(); i++)
    lengths[used[i]] = uint8_t(len[i]);
  return lengths;
}

std::vector<uint32_t> CanonicalCodes(const uint8_t* lengths, size_t count) {
  uint32_t lengthCounts[16] = {};
  for (size_t i = 0; i < count; i++)
    lengthCounts[lengths[i]]++;
  lengthCounts[0] = 0;
  uint32_t nextCode[16] = {};
  uint32_t code = 0;
  for (int len = 1; len < 16; len++) {
    code = (code + lengthCounts[len - 1]) << 1;
    nextCode[len] = code;
  }
  std::vector<uint32_t> codes(count, 0);
  for (size_t i = 0; i < count; i++)
    if (lengths[i] != 0)
      codes[i] = nextCode[lengths[i]]++;
  return codes;
}

}  // namespace lzwriter
