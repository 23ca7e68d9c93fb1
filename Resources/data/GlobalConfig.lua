-- Borrels global configuration: the player's starting values, the challenge
-- mode's timings, the background music of each mode, the player's portrait
-- images and the credits. The game reads these names once at launch; the
-- values are ours to tune.

-- The player ------------------------------------------------------------
gPlayerHp = 1200            -- base hit points (equipment adds to it)
gPlayerMp = 0               -- mana at the start of a battle
gPlayerMaxMp = 100          -- base maximum mana
gPlayerAttack = 30          -- base attack of a skull jewel's normal attack
gPlayerCoin = 500           -- coins of a new player record
gPlayerDiamond = 20         -- diamonds of a new player record
gPlayerDefaultSkill = 2     -- the skill every player owns and wears from the start

-- Challenge mode (seconds unless noted) -----------------------------------
gChallengeTime = 62                 -- time of one challenge battle (every battle puts it back to 62)
gChallengeBuffDuration_Level2 = 8   -- how long each buff level lasts
gChallengeBuffDuration_Level3 = 7
gChallengeBuffDuration_Level4 = 6
gChallengeBuffDuration_Level5 = 5
gProcessValueReduceTime = 2         -- seconds per decay step of the process value
gIncreaseValueErased4Jewel = 2      -- bonus points for a line of four
gIncreaseValueErased5Jewel = 4      -- bonus points for a line of five

-- Background music (sound table IDs) ---------------------------------------
gBGGameSoundId = 11         -- menus; the same piece plays after a battle
gBGStorySoundId = 12
gBGEndlessSoundId = 13
gBGChallengeSoundId = 14

-- The player's pictures ---------------------------------------------------
function GetPlayerHead()
  return "PlayerHead.ccbi"
end

function GetPlayerNormalHeadRes()
  return "role_head_normal.png"
end

function GetPlayerAttackHeadRes()
  return "role_head_attack.png"
end

function GetPlayerBeHitHeadRes()
  return "role_head_behit.png"
end

-- The hero is drawn as one bust, head and armour in one picture.
function GetPlayerDressRes()
  return "role_head_normal.png"
end

-- Credits for the settings screen: one line per ";"-separated piece --------
function GetSoftWareProducer()
  return "Programming;Vontra Borrels team"
end

function GetPlanProducer()
  return "Game design;Vontra Borrels team"
end

function GetArtProducer()
  return "Art and sound;Vontra Borrels team;Font: Comfortaa (SIL OFL)"
end
