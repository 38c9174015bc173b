#include "app/core/pdf_page_numbers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace ostrel::core {
namespace {

// A PDF of the renderer's form built from object bodies (object n is bodies[n - 1]), with a
// classic cross-reference table and object 1 as the catalogue.
std::string BuildPdf(const std::vector<std::string>& bodies) {
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
  for (const std::size_t offset : offsets) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<</Size " + std::to_string(bodies.size() + 1) + "\n/Root 1 0 R>>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF";
  return pdf;
}

std::string Stream(const std::string& content) {
  return "<</Length " + std::to_string(content.size()) + ">> stream\n" + content + "\nendstream";
}

// Three pages in a nested tree: one with a font of its own, one without fonts, one in a subtree
// that gives it its media box (Letter).
std::string ThreePagePdf() {
  return BuildPdf({
      "<</Type /Catalog /Pages 2 0 R>>",
      "<</Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3>>",
      "<</Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources <</Font <</F1 8 0 R>>>> /Contents 6 0 R>>",
      "<</Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources <</ProcSet [/PDF]>> /Contents [7 0 R]>>",
      "<</Type /Pages /Parent 2 0 R /Kids [9 0 R] /Count 1 /MediaBox [0 0 612 792]>>",
      Stream("BT /F1 12 Tf 72 700 Td (first page) Tj ET"),
      Stream("0 0 1 rg 72 72 100 100 re f"),
      "<</Type /Font /Subtype /Type1 /BaseFont /Times-Roman>>",
      "<</Type /Page /Parent 5 0 R /Resources <<>> /Contents 7 0 R>>",
  });
}

TEST(AddPdfPageNumbers, NumbersEveryPageInTreeOrder) {
  const std::string original = ThreePagePdf();
  ASSERT_EQ(PdfPageCount(original), 3);
  const std::string numbered = AddPdfPageNumbers(original);
  ASSERT_NE(numbered, original);
  // An incremental update: the original bytes stay in front.
  EXPECT_EQ(numbered.compare(0, original.size(), original), 0);
  EXPECT_EQ(PdfPageCount(numbered), 3);
  for (const char* label : {"(Page 1 of 3) Tj", "(Page 2 of 3) Tj", "(Page 3 of 3) Tj"}) {
    SCOPED_TRACE(label);
    EXPECT_NE(numbered.find(label), std::string::npos);
  }
  // The page in the Letter subtree has its number centred on 612 points.
  const std::size_t third = numbered.find("(Page 3 of 3)");
  const std::size_t position = numbered.rfind("Tf ", third);
  EXPECT_GT(std::atof(numbered.c_str() + position + 3), 250.0);
  EXPECT_LT(std::atof(numbered.c_str() + position + 3), 306.0);
  // The original contents stay, between the saved and restored graphics state.
  EXPECT_NE(numbered.find("/Contents [11 0 R 6 0 R 12 0 R]"), std::string::npos);
  EXPECT_NE(numbered.find("/Contents [11 0 R 7 0 R 13 0 R]"), std::string::npos);
  EXPECT_NE(numbered.find("/Font <</OstrelPageNumber 10 0 R"), std::string::npos);

  // A reader finds the text (pdftotext from poppler-utils, when the machine has it).
  ostrel::test::ScratchFolder folder;
  const auto file = folder.Write("numbered.pdf", numbered);
  const std::string command = "pdftotext '" + file.string() + "' - 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string text;
  char block[4096];
  for (std::size_t n; (n = std::fread(block, 1, sizeof block, pipe)) != 0;) text.append(block, n);
  if (::pclose(pipe) != 0) GTEST_SKIP() << "pdftotext (poppler-utils) is not available: " << text;
  EXPECT_NE(text.find("first page"), std::string::npos) << text;
  EXPECT_NE(text.find("Page 1 of 3"), std::string::npos) << text;
  EXPECT_NE(text.find("Page 3 of 3"), std::string::npos) << text;
  EXPECT_EQ(text.find("Syntax Error"), std::string::npos) << text;
}

TEST(AddPdfPageNumbers, LeavesOtherFormsUnchanged) {
  struct Case {
    const char* name;
    std::string pdf;
  };
  const Case kCases[] = {
      {"not a PDF", "hello"},
      {"empty", ""},
      {"start of the table out of range", "%PDF-1.4\nstartxref\n999999\n%%EOF"},
      {"resources held in another object",
       BuildPdf({"<</Type /Catalog /Pages 2 0 R>>", "<</Type /Pages /Kids [3 0 R] /Count 1>>",
                 "<</Type /Page /Parent 2 0 R /Resources 4 0 R /Contents 5 0 R>>", "<<>>", Stream("")})},
      {"a page tree that loops", BuildPdf({"<</Type /Catalog /Pages 2 0 R>>", "<</Type /Pages /Kids [2 0 R]>>"})},
      {"cut short", ThreePagePdf().substr(0, 300)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AddPdfPageNumbers(c.pdf), c.pdf);
  }
}

}  // namespace
}  // namespace ostrel::core
