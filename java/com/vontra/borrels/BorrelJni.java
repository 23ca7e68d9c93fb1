// The Java side of the game's bridge, as the JVM test hosts it: the two static
// methods the game calls (a toast and a two-button dialog) and the two native
// answers. Instead of drawing, this host records every call and keeps the
// dialogs it was asked to show, so a test can read them and answer.
package com.vontra.borrels;

import java.util.ArrayList;
import java.util.List;

public final class BorrelJni {
  private static final List<String> calls = new ArrayList<>();
  private static int openDialogs = 0;

  private BorrelJni() {}

  public static void ShortText(String text) { calls.add("ShortText|" + text); }

  public static void ShowSysDialog(String title, String message, String negative, String positive) {
    calls.add("ShowSysDialog|" + title + "|" + message + "|" + negative + "|" + positive);
    openDialogs++;
  }

  // The user's answers, delivered to the game like the real host does.
  public static native void OnNegative();

  public static native void OnPositive();

  // Answers the top dialog; false when none is open (the answer is still sent,
  // as a confused host might).
  public static boolean answer(boolean positive) {
    boolean had = openDialogs > 0;
    if (had) openDialogs--;
    if (positive) {
      OnPositive();
    } else {
      OnNegative();
    }
    return had;
  }

  // Everything recorded since the last call, one entry per line.
  public static String takeCalls() {
    String joined = String.join("\n", calls);
    calls.clear();
    return joined;
  }

  public static int openDialogCount() { return openDialogs; }
}
