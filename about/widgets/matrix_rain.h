#pragma once
// The falling characters of the About window: columns of characters that run down a grid of 8 x 12
// pixel cells on a black ground. Each drop writes a new character at its head on every tick, the
// cell above the head again in a dimmer colour, and blanks the cell 40 rows above the head (counted
// with wrap-around), so a trail of up to 39 dim characters follows it.
//
// The state is process-wide and shared by every About window; a new window starts it afresh. It is
// only touched on the user-interface thread.

#include <array>
#include <functional>
#include <string>

namespace ostrel::about {

inline constexpr int kMaxDrops = 5000;
// Rows between a drop's head and the cell it blanks.
inline constexpr int kTailLength = 40;

struct TDrop {
  int column = 0;      // grid column, fixed for the drop's life
  int row = 0;         // grid row of the head
  int speed = 1;       // 1 to 3: the drop moves on every speed-th tick
  int brightness = 0;  // 0 to 99
};

struct TRainState {
  std::u16string RainWord;  // the characters drawn: "qor"
  int RainTick = 0;         // ticks since the animation was last started
  std::array<TDrop, kMaxDrops> Drops{};
  int DropCount = 0;        // drops in use
};

// The state shared by all About windows.
TRainState& RainState();

// random(n): a uniform integer from 0 to n - 1 (0 when n <= 0).
using TRainRandom = std::function<int(int)>;
// A process-wide pseudo-random generator seeded from the system.
int DefaultRainRandom(int n);

struct TRainColour {
  int Red = 0;
  int Green = 0;
  int Blue = 0;
  friend bool operator==(const TRainColour&, const TRainColour&) = default;
};

// With v = 255 * brightness / 100: red 150 * v / 255, green v, blue 100 * v / 255 (integer
// division). Brightness 99 gives (148, 252, 98).
TRainColour HeadColour(int brightness);
// The same with v / 3 in place of v. Brightness 99 gives (49, 84, 32).
TRainColour TrailColour(int brightness);

// Where a tick draws, in pixels of the window.
class IRainCanvas {
 public:
  virtual ~IRainCanvas() = default;
  // Fills the cell at (x, y) of charWidth x charHeight pixels black.
  virtual void EraseCell(int x, int y) = 0;
  // Writes `character` with its top-left corner at (x, y) on a black cell, in `colour`.
  virtual void WriteCharacter(int x, int y, char16_t character, const TRainColour& colour) = 0;
};

struct TRainGrid {
  int matrixWidth = 0;   // columns
  int matrixHeight = 0;  // rows
  int charWidth = 8;
  int charHeight = 12;
};

// Replaces the drops: 2 x matrixWidth of them, at most kMaxDrops. Drop i gets column i mod
// matrixWidth, row random(matrixHeight), speed 1 + random(3) and brightness random(100), drawn in
// that order.
void SetupDrops(TRainState& state, const TRainGrid& grid, const TRainRandom& random);

// Draws one drop with `character`: blanks its tail cell, writes the character one row above the
// head in the trail colour (when the head is below row 0) and at the head in the head colour.
void DrawDrop(const TDrop& drop, char16_t character, const TRainGrid& grid, IRainCanvas& canvas);

// One timer tick: every drop in use is drawn with a character of RainWord chosen by random(); a drop
// whose speed divides RainTick then moves down a row, and one that passes row matrixHeight + 1
// starts again at row 0 with a new speed and brightness. Then RainTick grows by one.
void RainTick(TRainState& state, const TRainGrid& grid, const TRainRandom& random, IRainCanvas& canvas);

}  // namespace ostrel::about
