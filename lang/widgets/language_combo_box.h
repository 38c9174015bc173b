#pragma once
// The chooser's drop-down list of languages: items kept in alphabetical order (letter case ignored),
// each drawn with its flag, in the list and in the closed box.

#include <QComboBox>

namespace ostrel::lang {

class TLanguageComboBox : public QComboBox {
  Q_OBJECT

 public:
  // Height of a list item in device-independent pixels.
  static constexpr int ItemHeight = 18;

  explicit TLanguageComboBox(QWidget* parent = nullptr);

  // Inserts `name` at its place in the alphabetical order (letter case ignored); an equal name
  // goes after the ones already there. Returns the new item's index.
  int AddSorted(const QString& name);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace ostrel::lang
