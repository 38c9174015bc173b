#include "about/widgets/matrix_rain.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace ostrel::about {
namespace {

// random(n) from a script of values (each taken modulo n), then n - 1 once the script is used up.
class TScriptedRandom {
 public:
  explicit TScriptedRandom(std::deque<int> values = {}) : FValues(std::move(values)) {}
  int operator()(int n) {
    ++Calls;
    if (FValues.empty()) return n - 1;
    const int value = FValues.front() % n;
    FValues.pop_front();
    return value;
  }
  int Calls = 0;

 private:
  std::deque<int> FValues;
};

struct TCell {
  char kind;  // 'e' erased, 'w' written
  int x, y;
  char16_t character;
  TRainColour colour;
};

class TRecordingCanvas : public IRainCanvas {
 public:
  void EraseCell(int x, int y) override { Cells.push_back({'e', x, y, 0, {}}); }
  void WriteCharacter(int x, int y, char16_t character, const TRainColour& colour) override {
    Cells.push_back({'w', x, y, character, colour});
  }
  std::vector<TCell> Cells;
};

TRainGrid Grid(int width, int height) { return {width / 8, height / 12, 8, 12}; }

TEST(SetupDrops, TwoDropsPerColumn) {
  const struct {
    const char* name;
    int width;
    int columns;
    int drops;
  } cases[] = {
      {"452-pixel-wide window", 452, 56, 112},
      {"narrower than a cell", 7, 0, 0},
      {"capped at 5000 drops", 8 * 3000, 3000, 5000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TRainState state;
    TScriptedRandom random;
    const TRainGrid grid = Grid(c.width, 400);
    SetupDrops(state, grid, std::ref(random));
    EXPECT_EQ(grid.matrixWidth, c.columns);
    EXPECT_EQ(state.DropCount, c.drops);
    for (int i = 0; i < state.DropCount; ++i) ASSERT_EQ(state.Drops[i].column, i % c.columns) << i;
    EXPECT_EQ(random.Calls, 3 * c.drops) << "row, speed and brightness of each drop";
  }
}

TEST(SetupDrops, DrawsRowSpeedAndBrightnessInTurn) {
  TRainState state;
  TScriptedRandom random({5, 0, 42, 7, 2, 99});
  SetupDrops(state, Grid(16, 120), std::ref(random));
  ASSERT_EQ(state.DropCount, 4);
  EXPECT_EQ(state.Drops[0].row, 5);
  EXPECT_EQ(state.Drops[0].speed, 1);
  EXPECT_EQ(state.Drops[0].brightness, 42);
  EXPECT_EQ(state.Drops[1].row, 7);
  EXPECT_EQ(state.Drops[1].speed, 3);
  EXPECT_EQ(state.Drops[1].brightness, 99);
  EXPECT_EQ(state.Drops[2].column, 0) << "drop i + matrixWidth shares drop i's column";
}

TEST(RainColours, HeadAndTrail) {
  const struct {
    int brightness;
    TRainColour head, trail;
  } cases[] = {
      {99, {148, 252, 98}, {49, 84, 32}},
      {0, {0, 0, 0}, {0, 0, 0}},
      {50, {74, 127, 49}, {24, 42, 16}},
      {1, {1, 2, 0}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.brightness);
    EXPECT_EQ(HeadColour(c.brightness), c.head);
    EXPECT_EQ(TrailColour(c.brightness), c.trail);
  }
}

TEST(DrawDrop, ErasesTheTailAndWritesTrailAndHead) {
  const TRainGrid grid = Grid(80, 360);  // 30 rows, wrap over 31
  const struct {
    const char* name;
    int row;
    int tailRow;
    bool trail;
  } cases[] = {
      {"tail 40 rows up, wrapped once", 20, 11, true},
      {"tail wrapped twice", 5, 27, true},
      {"head on the top row: no trail", 0, 22, false},
      {"head below the last row", 31, 22, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TRecordingCanvas canvas;
    DrawDrop({3, c.row, 1, 99}, u'o', grid, canvas);
    ASSERT_EQ(canvas.Cells.size(), c.trail ? 3u : 2u);
    EXPECT_EQ(canvas.Cells[0].kind, 'e');
    EXPECT_EQ(canvas.Cells[0].x, 24);
    EXPECT_EQ(canvas.Cells[0].y, c.tailRow * 12);
    if (c.trail) {
      EXPECT_EQ(canvas.Cells[1].y, (c.row - 1) * 12);
      EXPECT_EQ(canvas.Cells[1].colour, TrailColour(99));
    }
    EXPECT_EQ(canvas.Cells.back().y, c.row * 12);
    EXPECT_EQ(canvas.Cells.back().x, 24);
    EXPECT_EQ(canvas.Cells.back().character, u'o');
    EXPECT_EQ(canvas.Cells.back().colour, HeadColour(99));
  }
}

// One drop of speed 3: it moves on ticks 0, 3, 6 ... but its head gets a new character every tick.
TEST(RainTick, SpeedThreeMovesEveryThirdTickAndChangesItsCharacterEveryTick) {
  const TRainGrid grid = Grid(8, 120);  // 1 column, 10 rows
  TRainState state;
  state.RainWord = u"qor";
  state.DropCount = 1;
  state.Drops[0] = {0, 4, 3, 99};
  // Characters "q", "o", "r", "q", "o", "r".
  TScriptedRandom random({0, 1, 2, 0, 1, 2});
  std::vector<int> rows;
  std::u16string heads;
  for (int tick = 0; tick < 6; ++tick) {
    TRecordingCanvas canvas;
    RainTick(state, grid, std::ref(random), canvas);
    rows.push_back(state.Drops[0].row);
    heads += canvas.Cells.back().character;
  }
  EXPECT_EQ(rows, std::vector<int>({5, 5, 5, 6, 6, 6}));
  EXPECT_EQ(heads, u"qorqor");
  EXPECT_EQ(state.RainTick, 6);
}

TEST(RainTick, ADropPastTheLastRowStartsAgainAtTheTop) {
  const TRainGrid grid = Grid(16, 120);  // 2 columns, 10 rows
  TRainState state;
  state.RainWord = u"qor";
  state.DropCount = 1;
  state.Drops[0] = {1, 11, 1, 20};
  // Character, then the new speed and brightness.
  TScriptedRandom random({0, 1, 77});
  TRecordingCanvas canvas;
  RainTick(state, grid, std::ref(random), canvas);
  EXPECT_EQ(state.Drops[0].row, 0);
  EXPECT_EQ(state.Drops[0].speed, 2);
  EXPECT_EQ(state.Drops[0].brightness, 77);
  EXPECT_EQ(state.Drops[0].column, 1);

  state.Drops[0] = {1, 10, 1, 20};
  RainTick(state, grid, std::ref(random), canvas);
  EXPECT_EQ(state.Drops[0].row, 11) << "row matrixHeight + 1 is still drawn";
}

}  // namespace
}  // namespace ostrel::about
