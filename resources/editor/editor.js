// The note editor page. Note HTML comes from other machines and is untrusted: every fragment is
// sanitized before it enters the document, and the document is sanitized again before it is
// reported back for saving. The page's Content-Security-Policy keeps any script in a note from
// running even before that.
'use strict';

(function () {
    // What note HTML may hold: the allow-list the program's own sanitizer reads too (allowlist.js).
    const ALLOW = window.tivraAllowList;
    const IMAGE_PATTERN = new RegExp(ALLOW.imageSource, 'i');
    const BASE64_PATTERN = /^[A-Za-z0-9+/]*={0,2}$/;
    const LINK_PATTERN = new RegExp('^(?:' + ALLOW.linkSchemes.join('|') + '):', 'i');
    const STYLE_NAME = /^[a-z-]+$/;
    const STYLE_FUNCTION = /([A-Za-z_-][A-Za-z0-9_-]*)\s*\(/g;
    const STYLE_FORBIDDEN = /[\\<>{}@!&`]|\/\*|\*\/|[\x00-\x1f\x7f]/;

    const MARKUP_PATTERN = /<\/?[a-z!?]/i;

    const allowedAttributes = new Set();
    for (const names of Object.values(ALLOW.attributes))
        names.forEach(function (name) { allowedAttributes.add(name); });
    const PURIFY_CONFIG = {
        ALLOWED_TAGS: ALLOW.elements,
        ALLOWED_ATTR: Array.from(allowedAttributes),
        FORBID_CONTENTS: ALLOW.droppedWithContent,
        ALLOW_DATA_ATTR: false,
        ALLOW_ARIA_ATTR: false,
        KEEP_CONTENT: true,
    };

    // A style attribute's allowed declarations, written as the program's sanitizer writes them.
    function sanitizeStyle(style) {
        const kept = [];
        for (const declaration of style.split(';')) {
            const colon = declaration.indexOf(':');
            if (colon < 0)
                continue;
            const name = declaration.slice(0, colon).trim().toLowerCase();
            const value = declaration.slice(colon + 1).trim();
            if (value.length === 0 || !STYLE_NAME.test(name) || !ALLOW.styleProperties.includes(name)
                || STYLE_FORBIDDEN.test(value))
                continue;
            const opened = (value.match(/\(/g) || []).length;
            if (opened !== (value.match(/\)/g) || []).length)
                continue;
            let calls = 0;
            let allowed = true;
            for (const match of value.matchAll(STYLE_FUNCTION)) {
                ++calls;
                allowed = allowed && ALLOW.styleFunctions.includes(match[1].toLowerCase());
            }
            if (allowed && calls === opened)
                kept.push(name + ': ' + value + ';');
        }
        return kept.join(' ');
    }

    // An allowed link address, mailto reduced to its allowed fields; '' when not allowed.
    function sanitizeLink(href) {
        const address = href.trim();
        if (!LINK_PATTERN.test(address))
            return '';
        if (!/^mailto:/i.test(address) || address.indexOf('?') < 0)
            return address;
        const question = address.indexOf('?');
        const fields = address.slice(question + 1).split('&').filter(function (field) {
            const name = decodeURIComponent(field.split('=')[0]).toLowerCase();
            return ALLOW.mailtoParameters.includes(name);
        });
        return fields.length > 0 ? address.slice(0, question) + '?' + fields.join('&') : address.slice(0, question);
    }

    DOMPurify.addHook('uponSanitizeAttribute', function (node, data) {
        const tag = node.nodeName.toLowerCase();
        const own = ALLOW.attributes[tag] || [];
        if (!ALLOW.attributes['*'].includes(data.attrName) && !own.includes(data.attrName)) {
            data.keepAttr = false;
            return;
        }
        // Markup inside an attribute is never rich text; it is how mutation tricks smuggle tags.
        if (MARKUP_PATTERN.test(data.attrValue)) {
            data.keepAttr = false;
            return;
        }
        if (data.attrName === 'style') {
            data.attrValue = sanitizeStyle(data.attrValue);
            data.keepAttr = data.attrValue.length > 0;
        }
    });
    DOMPurify.addHook('afterSanitizeAttributes', function (node) {
        if (node.tagName === 'A' && node.hasAttribute('href')) {
            const link = sanitizeLink(node.getAttribute('href'));
            if (link)
                node.setAttribute('href', link);
            else
                node.removeAttribute('href');
        }
        if (node.tagName === 'IMG' && node.hasAttribute('src') && !IMAGE_PATTERN.test(node.getAttribute('src')))
            node.removeAttribute('src');
    });

    function sanitize(html) {
        return DOMPurify.sanitize(html, PURIFY_CONFIG);
    }

    // Note HTML nests elements at most this deep: the program's sanitizer refuses deeper markup,
    // and DOMPurify would remove the deeper elements with their text. A note stored deeper (by an
    // older make) or pasted so is flattened first: each element past the bound is replaced by its
    // text, so that it opens with every word it holds. Walked with a stack of its own.
    const MAX_DEPTH = window.tivraAllowList.maxDepth;
    function flattenDeep(html) {
        // Markup with fewer tags cannot nest that deep.
        let tags = 0;
        for (let at = html.indexOf('<'); at >= 0 && tags <= MAX_DEPTH; at = html.indexOf('<', at + 1))
            ++tags;
        if (tags <= MAX_DEPTH)
            return html;
        const body = new DOMParser().parseFromString(html, 'text/html').body;
        let flattened = false;
        const levels = [[body, 0]];
        while (levels.length > 0) {
            const [node, depth] = levels.pop();
            for (let child = node.firstElementChild; child;) {
                const next = child.nextElementSibling;
                if (depth + 1 > MAX_DEPTH) {
                    child.replaceWith(body.ownerDocument.createTextNode(child.textContent));
                    flattened = true;
                } else {
                    levels.push([child, depth + 1]);
                }
                child = next;
            }
        }
        return flattened ? body.innerHTML : html;
    }

    const editor = document.getElementById('editor');
    let bridge = null;
    let lastReportedHtml = '';
    // Which load the document comes from; every report carries it, so that an edit is only ever
    // saved into the note it was made in.
    let generation = 0;
    let savedRange = null;
    let readOnly = false;

    document.execCommand('defaultParagraphSeparator', false, 'div');

    function currentHtml() {
        return sanitize(editor.innerHTML);
    }

    function reportContent() {
        const html = currentHtml();
        if (html === lastReportedHtml)
            return;
        lastReportedHtml = html;
        if (bridge)
            bridge.contentChanged(html, generation);
    }

    function selectionInEditor() {
        const selection = window.getSelection();
        if (!selection || selection.rangeCount === 0)
            return null;
        const range = selection.getRangeAt(0);
        return editor.contains(range.commonAncestorContainer) ? range : null;
    }

    function reportSelection() {
        const range = selectionInEditor();
        if (!range)
            return;
        savedRange = range.cloneRange();
        let rect = range.getBoundingClientRect();
        if (rect.width === 0 && rect.height === 0 && range.startContainer.nodeType === Node.ELEMENT_NODE)
            rect = range.startContainer.getBoundingClientRect();
        if (bridge)
            bridge.selectionChanged(
                document.queryCommandState('bold'), document.queryCommandState('italic'),
                document.queryCommandState('underline'), document.queryCommandState('strikeThrough'),
                rect.x, rect.y, rect.width, rect.height);
    }

    // Puts the caret back where it was before the page lost focus (a toolbar click).
    function restoreSelection() {
        if (document.activeElement !== editor)
            editor.focus();
        if (selectionInEditor())
            return;
        const selection = window.getSelection();
        selection.removeAllRanges();
        if (savedRange && editor.contains(savedRange.commonAncestorContainer)) {
            selection.addRange(savedRange);
        } else {
            const range = document.createRange();
            range.selectNodeContents(editor);
            range.collapse(false);
            selection.addRange(range);
        }
    }

    // The relative luminance (WCAG 2) of a computed colour 'rgb(r, g, b)' or 'rgba(r, g, b, a)';
    // null for a colour that does not show (transparent).
    function luminanceOf(colour) {
        const parts = (colour.match(/[\d.]+/g) || []).map(Number);
        if (parts.length < 3 || (parts.length > 3 && parts[3] === 0))
            return null;
        const channel = function (value) {
            const v = value / 255;
            return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(parts[0]) + 0.7152 * channel(parts[1]) + 0.0722 * channel(parts[2]);
    }

    function contrast(a, b) {
        return (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
    }

    // The two inks text on a background colour of its own is drawn in (a highlight, a pasted
    // colour): the one that reads better on that colour is chosen, whichever the appearance.
    let inkOnLight = 'rgb(29, 29, 31)';
    let inkOnDark = 'rgb(242, 242, 247)';

    // Marks every element of the document that has a background colour of its own with the ink
    // that reads on it (data-ink, which the sanitizer keeps out of what is saved). Elements with a
    // text colour of their own keep it.
    function markInks() {
        const probe = document.createElement('span');
        document.body.appendChild(probe);
        probe.style.color = inkOnLight;
        const light = luminanceOf(getComputedStyle(probe).color);
        probe.style.color = inkOnDark;
        const dark = luminanceOf(getComputedStyle(probe).color);
        probe.remove();
        for (const node of editor.querySelectorAll('[data-ink]'))
            if (!node.style.backgroundColor)
                node.removeAttribute('data-ink');
        for (const node of editor.querySelectorAll('[style]')) {
            if (!node.style.backgroundColor || node.style.color)
                continue;
            const background = luminanceOf(getComputedStyle(node).backgroundColor);
            if (background === null || light === null || dark === null) {
                node.removeAttribute('data-ink');
                continue;
            }
            const ink = contrast(background, light) >= contrast(background, dark) ? 'on-light' : 'on-dark';
            if (node.getAttribute('data-ink') !== ink)
                node.setAttribute('data-ink', ink);
        }
    }

    function finish(applied, what) {
        markInks();
        reportContent();
        reportSelection();
        return applied ? { ok: true } : { ok: false, error: what + ' was not applied' };
    }

    function guarded(name, body) {
        if (readOnly && name !== 'setHtml' && name !== 'focus')
            return { ok: false, error: 'the note is read-only', function: name };
        try {
            return body();
        } catch (error) {
            return { ok: false, error: String(error && error.message ? error.message : error), function: name };
        }
    }

    const NEW_TABLE_ID = 'tivra-inserted-table';

    // Puts the caret at the start of `cell`.
    function placeCaretIn(cell) {
        const range = document.createRange();
        range.selectNodeContents(cell);
        range.collapse(true);
        const selection = window.getSelection();
        selection.removeAllRanges();
        selection.addRange(range);
        savedRange = range.cloneRange();
    }

    // The table cell the caret is in, or null.
    function caretCell() {
        const range = selectionInEditor();
        if (!range)
            return null;
        let node = range.startContainer;
        if (node.nodeType !== Node.ELEMENT_NODE)
            node = node.parentElement;
        const cell = node ? node.closest('td, th') : null;
        return cell && editor.contains(cell) ? cell : null;
    }

    // A new row at the end of `table`, with as many cells as its last row, each as wide (its
    // width, colspan and style kept) and empty. Only elements and attributes the allow-list keeps.
    function appendRow(table) {
        const last = table.rows[table.rows.length - 1];
        const row = document.createElement('tr');
        for (const cell of last.cells) {
            const added = cell.cloneNode(false);
            added.removeAttribute('rowspan');
            added.appendChild(document.createElement('br'));
            row.appendChild(added);
        }
        last.parentNode.insertBefore(row, last.nextSibling);
        return row;
    }

    // Tab in a table cell goes to the next cell (a new row after the last one), Shift+Tab to the
    // previous one (none before the first). Outside tables Tab is left to the page.
    function moveBetweenCells(event) {
        if (event.key !== 'Tab' || event.ctrlKey || event.altKey || event.metaKey || event.isComposing || readOnly)
            return;
        const cell = caretCell();
        if (!cell)
            return;
        event.preventDefault();
        const table = cell.closest('table');
        const cells = [];
        for (const row of table.rows)
            cells.push(...row.cells);
        const at = cells.indexOf(cell);
        if (event.shiftKey) {
            if (at > 0)
                placeCaretIn(cells[at - 1]);
            reportSelection();
            return;
        }
        if (at + 1 < cells.length) {
            placeCaretIn(cells[at + 1]);
            reportSelection();
            return;
        }
        const row = appendRow(table);
        if (row.cells.length > 0)
            placeCaretIn(row.cells[0]);
        reportContent();
        reportSelection();
    }

    window.tivraEditor = {
        // Replaces the document with a note's HTML (sanitized first), loaded as `loadGeneration`.
        // Not reported back.
        setHtml: function (html, loadGeneration) {
            return guarded('setHtml', function () {
                // What was typed into the document being replaced is reported under its own load.
                reportContent();
                generation = Number.isInteger(loadGeneration) ? loadGeneration : 0;
                editor.innerHTML = sanitize(flattenDeep(html));
                markInks();
                lastReportedHtml = currentHtml();
                savedRange = null;
                return { ok: true };
            });
        },
        // A read-only document takes no typing, pasting, dropping or command.
        setReadOnly: function (flag) {
            readOnly = flag === true;
            editor.setAttribute('contenteditable', readOnly ? 'false' : 'true');
            return { ok: true };
        },
        // The document as it would be saved.
        html: function () {
            return currentHtml();
        },
        // The page's background and text; the inks of text on light and on dark background
        // colours; the colour scheme its own controls are drawn in; its scrollbar's handle.
        setColors: function (background, text, lightInk, darkInk, scheme, scrollbar) {
            for (const node of [document.documentElement, document.body]) {
                node.style.backgroundColor = background;
                node.style.color = text;
            }
            if (typeof lightInk === 'string' && typeof darkInk === 'string') {
                inkOnLight = lightInk;
                inkOnDark = darkInk;
                document.documentElement.style.setProperty('--ink-on-light', lightInk);
                document.documentElement.style.setProperty('--ink-on-dark', darkInk);
            }
            if (scheme === 'light' || scheme === 'dark')
                document.documentElement.style.colorScheme = scheme;
            if (typeof scrollbar === 'string')
                document.documentElement.style.setProperty('--scrollbar', scrollbar);
            markInks();
            return { ok: true };
        },
        focus: function () {
            return guarded('focus', function () {
                restoreSelection();
                return { ok: true };
            });
        },
        exec: function (command, value) {
            return guarded(command, function () {
                restoreSelection();
                const applied = document.execCommand(command, false, value === undefined ? null : value);
                return finish(applied, command);
            });
        },
        // Takes every background colour off the selected text (the highlight switched off): no
        // colour is painted over it, so nothing stands out in either appearance.
        clearBackground: function () {
            return guarded('clearBackground', function () {
                restoreSelection();
                const range = selectionInEditor();
                if (!range)
                    return { ok: false, error: 'nothing is selected' };
                if (range.collapsed) {
                    // What is typed next is not highlighted.
                    return finish(document.execCommand('backColor', false, 'transparent'), 'clearBackground');
                }
                // The browser splits the coloured runs at the selection's ends and marks what is
                // selected with a colour no note uses; every such mark then loses its background.
                const MARK = 'rgb(1, 2, 3)';
                if (!document.execCommand('backColor', false, MARK))
                    return finish(false, 'clearBackground');
                const marked = Array.from(editor.querySelectorAll('[style]')).filter(function (node) {
                    return node.style.backgroundColor === MARK;
                });
                // The marks and everything inside them lose their background (and the ink chosen
                // for it); spans left with nothing to say are taken out, their text kept in place.
                const touched = [];
                for (const node of marked) {
                    touched.push(node);
                    for (const inner of node.querySelectorAll('*'))
                        touched.push(inner);
                }
                const textsOf = function (node) {
                    const found = [];
                    const walker = document.createTreeWalker(node, NodeFilter.SHOW_TEXT);
                    for (let text = walker.nextNode(); text; text = walker.nextNode())
                        found.push(text);
                    return found;
                };
                const firstText = marked.length > 0 ? textsOf(marked[0])[0] : null;
                const lastTexts = marked.length > 0 ? textsOf(marked[marked.length - 1]) : [];
                const lastText = lastTexts.length > 0 ? lastTexts[lastTexts.length - 1] : null;
                for (const node of touched) {
                    node.removeAttribute('data-ink');
                    node.style.removeProperty('background-color');
                    if (node.hasAttribute('style') && node.style.length === 0)
                        node.removeAttribute('style');
                }
                for (const node of touched.reverse())
                    if (node.tagName === 'SPAN' && node.attributes.length === 0 && node.isConnected)
                        node.replaceWith.apply(node, Array.from(node.childNodes));
                if (firstText && lastText && firstText.isConnected && lastText.isConnected) {
                    const selection = window.getSelection();
                    const kept = document.createRange();
                    kept.setStart(firstText, 0);
                    kept.setEnd(lastText, lastText.length);
                    selection.removeAllRanges();
                    selection.addRange(kept);
                }
                return finish(true, 'clearBackground');
            });
        },
        insertTable: function (rows, columns) {
            return guarded('insertTable', function () {
                if (rows <= 0 || columns <= 0)
                    return { ok: true };
                restoreSelection();
                const table = document.createElement('table');
                const body = document.createElement('tbody');
                for (let r = 0; r < rows; ++r) {
                    const row = document.createElement('tr');
                    for (let c = 0; c < columns; ++c) {
                        const cell = document.createElement('td');
                        cell.appendChild(document.createElement('br'));
                        row.appendChild(cell);
                    }
                    body.appendChild(row);
                }
                table.appendChild(body);
                // Marked while it is inserted, so that the caret can be put into its first cell.
                table.id = NEW_TABLE_ID;
                const applied = document.execCommand('insertHTML', false, table.outerHTML + '<div><br></div>');
                const inserted = document.getElementById(NEW_TABLE_ID);
                if (inserted) {
                    inserted.removeAttribute('id');
                    if (inserted.rows.length > 0 && inserted.rows[0].cells.length > 0)
                        placeCaretIn(inserted.rows[0].cells[0]);
                }
                return finish(applied, 'insertTable');
            });
        },
        insertImage: function (base64) {
            return guarded('insertImage', function () {
                if (base64.length === 0 || !BASE64_PATTERN.test(base64))
                    return { ok: false, error: 'the picture data is not Base64' };
                restoreSelection();
                const applied = document.execCommand('insertImage', false, 'data:image/png;base64,' + base64);
                return finish(applied, 'insertImage');
            });
        },
        addLink: function (url, label) {
            return guarded('addLink', function () {
                if (!LINK_PATTERN.test(url))
                    return { ok: false, error: 'links need an http, https or mailto address' };
                restoreSelection();
                const range = selectionInEditor();
                let applied;
                if (label.length === 0 && range && !range.collapsed) {
                    applied = document.execCommand('createLink', false, url);
                } else {
                    const anchor = document.createElement('a');
                    anchor.setAttribute('href', url);
                    anchor.textContent = label.length > 0 ? label : url;
                    applied = document.execCommand('insertHTML', false, anchor.outerHTML);
                }
                return finish(applied, 'addLink');
            });
        },
    };

    editor.addEventListener('input', function () {
        markInks();
        reportContent();
    });
    document.addEventListener('selectionchange', reportSelection);
    editor.addEventListener('keyup', reportSelection);
    editor.addEventListener('keydown', moveBetweenCells);

    // Pasted HTML goes through the sanitizer like any other note content.
    editor.addEventListener('paste', function (event) {
        if (readOnly) {
            event.preventDefault();
            return;
        }
        const html = event.clipboardData && event.clipboardData.getData('text/html');
        if (!html)
            return;
        event.preventDefault();
        document.execCommand('insertHTML', false, sanitize(flattenDeep(html)));
    });
    editor.addEventListener('drop', function (event) {
        event.preventDefault();
    });

    editor.addEventListener('click', function (event) {
        const anchor = event.target.closest ? event.target.closest('a[href]') : null;
        if (anchor && (event.ctrlKey || event.metaKey)) {
            event.preventDefault();
            if (bridge)
                bridge.linkFollowed(anchor.href);
            return;
        }
        if (bridge)
            bridge.clicked();
    });

    new QWebChannel(qt.webChannelTransport, function (channel) {
        bridge = channel.objects.bridge;
        bridge.pageReady();
    });
})();
