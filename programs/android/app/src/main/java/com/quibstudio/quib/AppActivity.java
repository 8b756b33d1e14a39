package com.quibstudio.quib;

import android.content.ActivityNotFoundException;
import android.content.Intent;
import android.content.pm.PackageInfo;
import android.content.pm.PackageManager;
import android.content.res.AssetManager;
import android.graphics.Color;
import android.net.Uri;
import android.os.Bundle;
import android.util.Log;
import android.view.Gravity;
import android.view.View;
import android.view.ViewGroup;
import android.widget.TextView;

import androidx.core.content.FileProvider;

import org.libsdl.app.SDLActivity;

import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.FileInputStream;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;

// The host activity. SDL's activity holds the game's surface and drives the
// native library; this adds what the game cannot do itself, through four
// static methods the native side calls over JNI on its own thread.
public final class AppActivity extends SDLActivity {
    private static final String TAG = "quib";
    // The packaged resources are copied here once per app version, so the
    // native side and the share sheet both see them as plain files.
    private static final String RESOURCES = "Resources";
    private static final String VERSION_STAMP = ".version";

    // Read from the native thread, set on the UI thread.
    private static volatile AppActivity current;
    private View hostViews;

    @Override
    protected void onCreate(Bundle savedInstanceState) {
        // Before super.onCreate: that loads the native library, and start-up
        // reads the resources straight away.
        unpackResources();
        super.onCreate(savedInstanceState);
        current = this;
        hostViews = makeHostViews();
        mLayout.addView(hostViews);
    }

    @Override
    protected void onDestroy() {
        if (current == this) current = null;
        super.onDestroy();
    }

    @Override
    protected String[] getLibraries() {
        return new String[] {"SDL2", "main"};
    }

    // --- called from the native side ---

    // Opens a web or store page in whatever the system picks; anything but an
    // http, https or market address is refused, so the game cannot be made
    // to start other kinds of intents.
    public static void showBrowser(String url) {
        final AppActivity activity = current;
        if (activity == null || url == null) return;
        final Uri uri = Uri.parse(url);
        final String scheme = uri.getScheme();
        if (!"http".equalsIgnoreCase(scheme) && !"https".equalsIgnoreCase(scheme)
                && !"market".equalsIgnoreCase(scheme)) {
            Log.w(TAG, "refused to open " + url);
            return;
        }
        activity.runOnUiThread(() -> {
            try {
                activity.startActivity(new Intent(Intent.ACTION_VIEW, uri));
            } catch (ActivityNotFoundException e) {
                Log.w(TAG, "no app opens " + url);
            }
        });
    }

    public static void showAllJNI() {
        setHostViewsVisible(true);
    }

    public static void hideAllJNI() {
        setHostViewsVisible(false);
    }

    // Offers the system share sheet with the text and the packaged picture.
    public static void btnTweete(String text, String imagePath) {
        final AppActivity activity = current;
        if (activity == null) return;
        activity.runOnUiThread(() -> activity.share(text, imagePath));
    }

    // --- the activity's own side ---

    private static void setHostViewsVisible(boolean visible) {
        final AppActivity activity = current;
        if (activity == null) return;
        activity.runOnUiThread(() -> {
            if (activity.hostViews != null) {
                activity.hostViews.setVisibility(visible ? View.VISIBLE : View.GONE);
            }
        });
    }

    // Our own strip over the game: a link to the maker's other apps, shown
    // while the round-failed screen is up.
    private View makeHostViews() {
        TextView link = new TextView(this);
        link.setText(R.string.more_apps);
        link.setTextColor(Color.WHITE);
        link.setBackgroundColor(0xCC000000);
        link.setGravity(Gravity.CENTER);
        link.setPadding(0, 24, 0, 24);
        link.setOnClickListener(v -> showBrowser(getString(R.string.maker_store_url)));
        link.setVisibility(View.GONE);
        // SDL's layout puts a child at its top-left corner: a strip along the top.
        link.setLayoutParams(new ViewGroup.LayoutParams(
                ViewGroup.LayoutParams.MATCH_PARENT, ViewGroup.LayoutParams.WRAP_CONTENT));
        return link;
    }

    private void share(String text, String imagePath) {
        Intent send = new Intent(Intent.ACTION_SEND);
        send.putExtra(Intent.EXTRA_TEXT, text);
        send.setType("text/plain");
        File picture = new File(new File(getFilesDir(), RESOURCES), imagePath);
        if (picture.isFile()) {
            Uri uri = FileProvider.getUriForFile(this, getPackageName() + ".files", picture);
            send.putExtra(Intent.EXTRA_STREAM, uri);
            send.setType("image/png");
            send.addFlags(Intent.FLAG_GRANT_READ_URI_PERMISSION);
        } else {
            Log.w(TAG, "no picture " + imagePath + "; sharing the text alone");
        }
        try {
            startActivity(Intent.createChooser(send, null));
        } catch (ActivityNotFoundException e) {
            Log.w(TAG, "nothing to share with");
        }
    }

    private void unpackResources() {
        File root = new File(getFilesDir(), RESOURCES);
        String version = appVersion();
        File stamp = new File(root, VERSION_STAMP);
        if (version.equals(readText(stamp))) return;
        try {
            copyAssets(getAssets(), "", root);
            writeText(stamp, version);
        } catch (IOException e) {
            Log.e(TAG, "could not unpack the resources", e);
        }
    }

    private static void copyAssets(AssetManager assets, String path, File target)
            throws IOException {
        String[] children = assets.list(path);
        if (children == null || children.length == 0) {
            copyFile(assets, path, target);
            return;
        }
        if (!target.isDirectory() && !target.mkdirs()) throw new IOException("mkdirs " + target);
        for (String child : children) {
            copyAssets(assets, path.isEmpty() ? child : path + "/" + child, new File(target, child));
        }
    }

    private static void copyFile(AssetManager assets, String path, File target)
            throws IOException {
        try (InputStream in = assets.open(path); OutputStream out = new FileOutputStream(target)) {
            byte[] buffer = new byte[16 * 1024];
            for (int n; (n = in.read(buffer)) > 0; ) out.write(buffer, 0, n);
        }
    }

    private String appVersion() {
        try {
            PackageInfo info = getPackageManager().getPackageInfo(getPackageName(), 0);
            return info.versionName + "/" + info.lastUpdateTime;
        } catch (PackageManager.NameNotFoundException e) {
            return "";
        }
    }

    private static String readText(File file) {
        try (InputStream in = new FileInputStream(file)) {
            ByteArrayOutputStream bytes = new ByteArrayOutputStream();
            byte[] buffer = new byte[256];
            for (int n; (n = in.read(buffer)) > 0; ) bytes.write(buffer, 0, n);
            return new String(bytes.toByteArray(), StandardCharsets.UTF_8);
        } catch (IOException e) {
            return null;
        }
    }

    private static void writeText(File file, String text) throws IOException {
        try (OutputStream out = new FileOutputStream(file)) {
            out.write(text.getBytes(StandardCharsets.UTF_8));
        }
    }
}
