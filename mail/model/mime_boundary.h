#pragma once
// The stack of multipart boundaries open while a message is read. Index 0 is the top; each boundary
// remembers the index of the multipart part that opened it (-1 for the message itself).

#include <string>
#include <vector>

namespace ostrel::mail {

class TMailMIMEBoundary {
 public:
  void Push(const std::u16string& boundary, int parentPart);
  // Popping an empty stack does nothing.
  void Pop();
  // The top boundary, or empty when the stack is empty.
  std::u16string Boundary() const { return FBoundaryList.empty() ? std::u16string() : FBoundaryList.back(); }
  // The top parent part, or -1 when the stack is empty.
  int ParentPart() const { return FParentPartList.empty() ? -1 : FParentPartList.back(); }
  int Count() const { return static_cast<int>(FBoundaryList.size()); }
  void Clear();
  // Entry `index` counted from the top (0 = top).
  const std::u16string& BoundaryAt(int index) const { return FBoundaryList[FBoundaryList.size() - 1 - index]; }
  int ParentPartAt(int index) const { return FParentPartList[FParentPartList.size() - 1 - index]; }

 private:
  // Stored bottom first, so a push or pop costs O(1) however deep the nesting.
  std::vector<std::u16string> FBoundaryList;
  std::vector<int> FParentPartList;
};

}  // namespace ostrel::mail
