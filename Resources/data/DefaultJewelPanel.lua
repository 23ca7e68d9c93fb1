-- The battle board: geometry, motion and the choice of cells and jewels.
-- Read once by the board when a battle starts; the functions are called by
-- the board while it plays.

-- 8 x 8 cells of 76 points: 608 x 608, centred across the 640-point screen,
-- its bottom edge 24 points above the screen's, leaving the upper third of
-- the screen to the battle HUD.
gJewelCellSize = 76
gJewelXCount = 8
gJewelYCount = 8
gJewelPanelYOffset = 24

-- Points per second (squared); negative is down. A new board drops in from
-- one board height above in a little under a second.
gStartFallSpeed = -300
gGravity = -3200
gSwapPosTime = 0.18
gSwapThreshold = 28
gJewelEraseTime = 0.3
gAttackParticleMoveSpeed = 600

-- The board offers BoardRandom (the process's seeded generator) so that a
-- seeded run deals the same jewels; plain Lua falls back to math.random.
local function random()
  if BoardRandom then return BoardRandom() end
  return math.random()
end

-- Cell types: 2 and 3 share a picture; alternating them keeps the types
-- apart for later board shapes. No holes (type 1) on the default board.
function GetCellType(x, y)
  if (x + y) % 2 == 0 then return 2 end
  return 3
end

-- Jewel weights: the five mana jewels carry the game, skulls attack,
-- coins pay. Out of 100.
local kWeights = {
  {1, 18}, {2, 18}, {3, 18}, {4, 18}, {5, 18}, -- red, green, yellow, blue, purple
  {11, 6},                                     -- skull
  {10, 4},                                     -- coin
}

function GetNewJewelType(x, y)
  local r = random() * 100
  for _, w in ipairs(kWeights) do
    if r < w[2] then return w[1] end
    r = r - w[2]
  end
  return 1
end

-- A landing jewel squashes a little and springs back. Scale only: the
-- board owns the jewel's position.
function AddBounceActionToJewel(jewel)
  if not jewel or not engine then return end
  jewel:setScale(1)
  jewel:runAction(engine.Sequence(
    engine.ScaleTo(0.05, 1.1, 0.86),
    engine.EaseBounceOut(engine.ScaleTo(0.22, 1.0, 1.0))))
end

function GetJewelParticle(jewelType)
  return "taken-gem.plist"
end
