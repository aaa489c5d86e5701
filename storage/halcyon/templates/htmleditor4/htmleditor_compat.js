// The program's web engine (Chromium 87) does not know the selector form
// "name:not(svg name)" (a complex selector inside :not, Chromium 88 and
// later), which the editor builds for its block and transparent elements.
// querySelector, querySelectorAll and matches of a window take such a
// selector list here as the plain names, leaving out the elements inside an
// svg element; every other selector goes to the engine unchanged. The page
// patches its own window at once and the editor's frame window before the
// editor's content is set.
function patchNamespaceSelectors(win) {
  if (!win || win.__namespaceSelectorsPatched)
    return;
  win.__namespaceSelectorsPatched = true;
  var part = /^\s*([A-Za-z][A-Za-z0-9_-]*)((?::not\([A-Za-z]+ [A-Za-z][A-Za-z0-9_-]*\))+)\s*$/;
  var negation = /:not\(([A-Za-z]+) ([A-Za-z][A-Za-z0-9_-]*)\)/g;
  // The names of a selector list of that form and the namespaces excluded,
  // or null for any other selector.
  function parse(selector) {
    if (typeof selector !== "string" || selector.indexOf(":not(") < 0)
      return null;
    var names = [], namespaces = {};
    var parts = selector.split(",");
    for (var i = 0; i < parts.length; ++i) {
      var m = part.exec(parts[i]);
      if (!m)
        return null;
      var n;
      negation.lastIndex = 0;
      while ((n = negation.exec(m[2])) !== null) {
        if (n[2] !== m[1])
          return null;
        namespaces[n[1].toLowerCase()] = true;
      }
      names.push(m[1]);
    }
    return { names: names.join(","), namespaces: Object.keys(namespaces) };
  }
  function outside(element, namespaces) {
    for (var p = element.parentElement; p; p = p.parentElement)
      if (namespaces.indexOf(String(p.localName).toLowerCase()) >= 0)
        return false;
    return true;
  }
  ["Element", "Document", "DocumentFragment"].forEach(function (name) {
    var proto = win[name] && win[name].prototype;
    if (!proto || !proto.querySelectorAll)
      return;
    var all = proto.querySelectorAll, one = proto.querySelector;
    proto.querySelectorAll = function (selector) {
      var parsed = parse(selector);
      if (!parsed)
        return all.call(this, selector);
      return Array.prototype.filter.call(all.call(this, parsed.names), function (e) {
        return outside(e, parsed.namespaces);
      });
    };
    proto.querySelector = function (selector) {
      var parsed = parse(selector);
      if (!parsed)
        return one.call(this, selector);
      var found = this.querySelectorAll(selector);
      return found.length ? found[0] : null;
    };
  });
  var matches = win.Element.prototype.matches;
  win.Element.prototype.matches = function (selector) {
    var parsed = parse(selector);
    if (!parsed)
      return matches.call(this, selector);
    return matches.call(this, parsed.names) && outside(this, parsed.namespaces);
  };
}
patchNamespaceSelectors(window);
