// The engine's bindings for scripts, installed into every ScriptEngine state.
//
// Lua API (global table `engine`):
//   engine.Node()                                  a new node
//   engine.MoveTo(d, x, y)  engine.MoveBy(d, dx, dy)  engine.Place(x, y)
//   engine.ScaleTo(d, s [, sy])  engine.ScaleBy(d, s [, sy])
//   engine.RotateTo(d, deg)  engine.RotateBy(d, deg)
//   engine.FadeIn(d)  engine.FadeOut(d)  engine.FadeTo(d, opacity)
//   engine.TintTo(d, r, g, b)  engine.DelayTime(d)
//   engine.Show()  engine.Hide()  engine.RemoveSelf([cleanup])
//   engine.CallFunc(fn)  engine.CallFuncN(fn)       fn() / fn(node)
//   engine.Sequence({a, b, ...}) or (a, b, ...)     engine.Spawn(same)
//   engine.Repeat(a, times)  engine.RepeatForever(a)
//   engine.EaseIn/EaseOut/EaseInOut(a [, rate])
//   engine.EaseSineIn/Out/InOut(a)  engine.EaseExponentialIn/Out/InOut(a)
//   engine.EaseBackIn/Out/InOut(a)  engine.EaseBounceIn/Out/InOut(a)
//   engine.EaseElasticIn/Out/InOut(a [, period])
// Node methods: runAction(a) stopAllActions() stopAction(a) stopActionByTag(t)
//   getActionByTag(t) numberOfRunningActions() setPosition(x, y) getPosition()
//   -> x, y  setPositionX/Y getPositionX/Y setScale(s [, sy]) getScale()
//   setScaleX/Y getScaleX/Y setRotation getRotation setOpacity getOpacity
//   setVisible isVisible setTag getTag setZOrder getZOrder setAnchorPoint(x, y)
//   getAnchorPoint() getContentSize() -> w, h  setColor(r, g, b)
//   addChild(child [, z [, tag]]) getChildByTag(t) getChildrenCount()
//   getParent() removeFromParent([cleanup]) isRunning()
// Action methods: getTag setTag clone getDuration reverse isDone
//
// Objects a script makes here (constructors, clone, reverse) are the engine's
// autoreleased objects owned by their Lua userdata, so they live while Lua
// refers to them or the engine holds them (a running action, a child in the
// tree). Objects the engine or the game hands to a script (pushNode and
// pushAction by default, the node of CallFuncN, getParent, getChildByTag,
// getActionByTag) are weak: Lua never keeps them alive, and a script that
// keeps one past its object's end gets an argument error on use. A Lua
// function given to CallFunc is held by the action and is not called once
// its state has been closed.
#pragma once

#include "engine/script_engine.h"

struct lua_State;

namespace engine {

class Action;
class Node;

void registerEngineBindings(lua_State* L);

// Pushes a node under "engine.<typeName()>" when that type is registered
// (a Sprite binding added later is picked up), else as "engine.Node".
void pushNode(lua_State* L, Node* node, ScriptEngine::Hold hold = ScriptEngine::Hold::Weak);
// Pushes an action as the most specific of Action / FiniteTimeAction /
// ActionInterval, so argument checks know what it can be used for.
void pushAction(lua_State* L, Action* action, ScriptEngine::Hold hold = ScriptEngine::Hold::Weak);

}  // namespace engine
