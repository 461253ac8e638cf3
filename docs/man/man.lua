-- Turns a page of docs/ into a manual page: what comes before its first section goes (the
-- page's title and a note for readers of the tree; the man header names the page), section
-- names are upper case as manual pages have them, and links into the source tree keep only
-- their text, since a reader of the manual has no tree to follow them into.
local function Upper(h)
  return pandoc.walk_block(h, {
    Str = function(s) return pandoc.Str(pandoc.text.upper(s.text)) end,
    Code = function(c) return pandoc.Str(pandoc.text.upper(c.text)) end,
  })
end

local function Link(link)
  if not link.target:match('^%a+://') and not link.target:match('^mailto:') then
    return link.content
  end
end

function Pandoc(doc)
  local blocks = pandoc.List()
  local seen = false
  for _, block in ipairs(doc.blocks) do
    if block.t == 'Header' and block.level == 1 then
      seen = true
      block = Upper(block)
    end
    if seen then
      blocks:insert(block)
    end
  end
  doc.blocks = blocks
  return doc:walk({ Link = Link })
end

-- Tables a little narrower than the page: the manual's text is indented, and its columns have
-- gaps, so columns of the full width would run past the line.
function Table(tbl)
  for _, column in ipairs(tbl.colspecs) do
    if type(column[2]) == 'number' then
      column[2] = column[2] * 0.9
    end
  end
  return tbl
end
