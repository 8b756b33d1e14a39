// A JavaScript library linked into the program: SDL sizes the canvas's
// drawing buffer at its CSS size times this ratio. The page caps it
// (Module.quibPixelRatio), so the buffer holds no more pixels than the
// game's art and the browser scales it to the screen. Written as a plain
// function, as the linker takes a library function's text.
mergeInto(LibraryManager.library, {
  emscripten_get_device_pixel_ratio: function () {
    return Module['quibPixelRatio']();
  },
});
