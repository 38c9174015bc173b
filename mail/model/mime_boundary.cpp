/*
 * Keeps boundaries and their parent part indexes in two vectors that must grow and shrink
 * together, so equal positions describe the same multipart.
 */
#include "mail/model/mime_boundary.h"

namespace ostrel::mail {

void TMailMIMEBoundary::Push(const std::u16string& boundary, int parentPart) {
  FBoundaryList.push_back(boundary);
  FParentPartList.push_back(parentPart);
}

void TMailMIMEBoundary::Pop() {
  if (!FBoundaryList.empty()) FBoundaryList.pop_back();
  if (!FParentPartList.empty()) FParentPartList.pop_back();
}

void TMailMIMEBoundary::Clear() {
  FBoundaryList.clear();
  FParentPartList.clear();
}

}  // namespace ostrel::mail
