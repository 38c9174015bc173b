#include "about/widgets/matrix_rain.h"

#include <random>

namespace ostrel::about {

TRainState& RainState() {
  static TRainState state;
  return state;
}

int DefaultRainRandom(int n) {
  if (n <= 0) return 0;
  static std::mt19937 generator{std::random_device{}()};
  return std::uniform_int_distribution<int>(0, n - 1)(generator);
}

namespace {

TRainColour ColourOf(int v) { return {150 * v / 255, v, 100 * v / 255}; }

int Draw(const TRainRandom& random, int n) {
  const int value = random(n);
  return value >= 0 && value < n ? value : 0;
}

}  // namespace

TRainColour HeadColour(int brightness) { return ColourOf(255 * brightness / 100); }

TRainColour TrailColour(int brightness) { return ColourOf(255 * brightness / 100 / 3); }

void SetupDrops(TRainState& state, const TRainGrid& grid, const TRainRandom& random) {
  state.DropCount = 0;
  const int wanted = grid.matrixWidth > 0 ? 2 * grid.matrixWidth : 0;
  for (int i = 0; i < wanted && state.DropCount < kMaxDrops; ++i) {
    TDrop& drop = state.Drops[state.DropCount++];
    drop.column = i % grid.matrixWidth;
    drop.row = Draw(random, grid.matrixHeight);
    drop.speed = 1 + Draw(random, 3);
    drop.brightness = Draw(random, 100);
  }
}

void DrawDrop(const TDrop& drop, char16_t character, const TRainGrid& grid, IRainCanvas& canvas) {
  const int x = drop.column * grid.charWidth;
  int tail = drop.row - kTailLength;
  // The grid has matrixHeight + 1 rows counted for the wrap (0 .. matrixHeight); one step makes the
  // tail row non-negative however far above the grid it lies.
  const int rows = grid.matrixHeight + 1;
  if (tail < 0) tail = ((tail % rows) + rows) % rows;
  canvas.EraseCell(x, tail * grid.charHeight);
  if (drop.row > 0) canvas.WriteCharacter(x, (drop.row - 1) * grid.charHeight, character, TrailColour(drop.brightness));
  canvas.WriteCharacter(x, drop.row * grid.charHeight, character, HeadColour(drop.brightness));
}

void RainTick(TRainState& state, const TRainGrid& grid, const TRainRandom& random, IRainCanvas& canvas) {
  const int wordLength = static_cast<int>(state.RainWord.size());
  for (int i = 0; i < state.DropCount; ++i) {
    TDrop& drop = state.Drops[i];
    const char16_t character = wordLength > 0 ? state.RainWord[Draw(random, wordLength)] : u' ';
    DrawDrop(drop, character, grid, canvas);
    if (drop.speed > 0 && state.RainTick % drop.speed == 0) {
      ++drop.row;
      if (drop.row > grid.matrixHeight + 1) {
        drop.row = 0;
        drop.speed = 1 + Draw(random, 3);
        drop.brightness = Draw(random, 100);
      }
    }
  }
  ++state.RainTick;
}

}  // namespace ostrel::about
