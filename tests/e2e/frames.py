"""Where the window manager's frames go, every place each one takes.

FramePlaces listens, over a connection of its own, to the root window's
children (a reparenting window manager's frames) being created, configured,
mapped and unmapped, so a frame that shows at one place and moves a moment
later is caught, however short the moment.
"""


class FramePlaces:
    def __init__(self, display_name):
        from Xlib import X, display, error
        self._X, self._error = X, error
        self.dpy = display.Display(display_name)
        self.dpy.set_error_handler(lambda *args: None)
        self.root = self.dpy.screen().root
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.dpy.sync()
        self._rect = {}      # each root child's last known place and size
        self._showing = {}   # frame -> the places it took since it was last mapped

    def close(self):
        self.dpy.close()

    def _take(self):
        X = self._X
        while self.dpy.pending_events():
            e = self.dpy.next_event()
            if e.type in (X.CreateNotify, X.ConfigureNotify) and e.window is not None:
                w = e.window.id
                rect = (e.x, e.y, e.width, e.height)
                self._rect[w] = rect
                places = self._showing.get(w)
                if places is not None and places[-1] != rect:
                    places.append(rect)
            elif e.type == X.MapNotify:
                self._showing[e.window.id] = [self._rect.get(e.window.id)]

    def frame_of(self, client):
        """The root window's child that holds client: its frame."""
        w = client
        while True:
            try:
                tree = self.dpy.create_resource_object("window", w).query_tree()
            except self._error.XError:
                return None
            parent = tree.parent if isinstance(tree.parent, int) else tree.parent.id
            if parent == self.root.id or parent == 0:
                return w
            w = parent

    def places(self, client):
        """Every place and size (x, y, width, height) the frame round client
        took since it was last mapped, in order, one entry per change."""
        self._take()
        return list(self._showing.get(self.frame_of(client), []))


class LetGo:
    """Counts the times the window manager lets a client window go and takes it again (it
    puts the window back on the root window as it lets it go: a withdrawn window, out of the
    task bar), heard over a connection of its own, however short the moment."""

    def __init__(self, display_name, wid):
        from Xlib import X, display
        self._X = X
        self.dpy = display.Display(display_name)
        self.dpy.set_error_handler(lambda *args: None)
        self.root = self.dpy.screen().root.id
        self.dpy.create_resource_object("window", wid).change_attributes(event_mask=X.StructureNotifyMask)
        self.dpy.sync()
        self.times = 0

    def count(self):
        while self.dpy.pending_events():
            e = self.dpy.next_event()
            if e.type == self._X.ReparentNotify and e.parent.id == self.root:
                self.times += 1
        return self.times

    def close(self):
        self.dpy.close()
