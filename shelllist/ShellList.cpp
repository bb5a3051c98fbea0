#include "shelllist/ShellList.h"

#include "platform/kernel/FindFiles.h"
#include "platform/kernel/HostNames.h"
#include "platform/kernel/SystemErrors.h"
#include "platform/kernel/SystemInfo.h"
#include "platform/namespace/ItemDetails.h"
#include "platform/namespace/Items.h"
#include "platform/namespace/SystemImageList.h"
#include "platform/rtl/Application.h"
#include "platform/rtl/BackgroundDisposal.h"
#include "platform/ui/Guard.h"
#include "shell/IdListUtils.h"
#include "shell/ShellUtils.h"
#include "work/ThumbnailWorkItem.h"

#include <QApplication>
#include <QCollator>
#include <QDateTime>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstring>

using ui::TListItem;

// The arrow bitmaps live in the component library's resources.
static void initComponentResources() {
    Q_INIT_RESOURCE(components);
}

namespace {
// An arrow resource on the header's own background: white is transparent.
QPixmap headerArrow(const QString& resource) {
    QImage arrow(resource);
    QPixmap result(8, 8);
    result.fill(QApplication::palette().color(QPalette::Button));
    if (arrow.isNull())
        return result;
    arrow = arrow.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < arrow.height(); ++y) {
        for (int x = 0; x < arrow.width(); ++x) {
            if (arrow.pixel(x, y) == qRgb(255, 255, 255))
                arrow.setPixel(x, y, qRgba(0, 0, 0, 0));
        }
    }
    QPainter painter(&result);
    painter.drawImage(0, 0, arrow);
    return result;
}
} // namespace

TDadShellList::TDadShellList(QWidget* parent, rtl::TComponent* owner)
    : ui::TListView(parent, owner), m_browser(this), m_notifier(this) {
    initComponentResources();
    // The notifier stays disabled until the first full refresh points it at the folder.
    m_notifier.setEnabled(false);
    m_notifier.setEventFilter(kListNotificationEvents);
    m_notifier.Receiver = [this](TDadShellChangeNotifier*, TNotificationEvent event,
                                 IdListSpan item1, IdListSpan) { changeReported(event, item1); };
    m_notifier.setRecursive(false);
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(600);
    // A coarse timer may end up to 5 % early, before a burst has really ended.
    m_refreshTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_refreshTimer, &QTimer::timeout, this,
                     [this] { ui::guarded([this] { refreshTimerFired(); }); });
    m_browser.setShowErrorMessages(false);
    m_browser.setFileSystemOnly(false);
    m_largeImages.setSize(si_large);
    setSmallImages(&m_smallImages);
    setLargeImages(&m_largeImages);
    shellns::SystemImageList& system = shellns::SystemImageList::instance();
    setOverlayImages({system.indexOf(QStringLiteral("overlay-share")),
                      system.indexOf(QStringLiteral("overlay-link"))});
    m_upArrow = headerArrow(QStringLiteral(":/TDADSHELLLIST_LV_ARROWUP"));
    m_downArrow = headerArrow(QStringLiteral(":/TDADSHELLLIST_LV_ARROWDOWN"));
    setMultiSelect(true);
    setAutoArrange(true);
    ui::TListView::setViewStyle(ui::TViewStyle::vsReport);

    m_selectedNames.OnChange = [this] { selectByNames(); };
    // An item's caption is its id list's display name, made when asked: a
    // folder of many items keeps no text per item.
    setCaptionSource([](const TListItem* item) -> QString {
        const TDadShellListItem* rec = record(item);
        if (!rec || rec->parentEntry || !rec->idList)
            return {};
        const QString name = shellns::itemDisplayName(rec->idList);
        return name.isEmpty() ? shellns::itemParsingName(rec->idList) : name;
    });
    // The details likewise, from the id list by the folder's columns: after
    // paging through a large folder its items still keep no texts.
    setSubItemSource({
        [this](const TListItem* item) {
            const TDadShellListItem* rec = record(item);
            if (!m_details || !rec || rec->parentEntry || !shellns::isSingleSoundItem(rec->idList))
                return 0;
            return std::max(0,
                            std::min(m_shellColumnCount, static_cast<int>(m_columnMap.size())) - 1);
        },
        [this](const TListItem* item, int index) {
            return shellns::itemDetailText(record(item)->idList, m_columnMap[index + 1]);
        },
    });

    // The list's own handling runs first, then the pane's published events.
    ui::TListView::OnGetImageIndex = [this](ui::TListView* view, TListItem* item) {
        if (item->ImageIndex() < 0)
            CompleteItem(item);
        if (OnGetImageIndex)
            OnGetImageIndex(view, item);
    };
    ui::TListView::OnChange = [this](ui::TListView* view, TListItem* item, ui::TItemChange change) {
        if (!m_selecting && change != ui::TItemChange::ctImage)
            m_selectedNames.silentStrings().clear();
        // A single selected item is shown by the linked controls too.
        if (m_shellLink && change == ui::TItemChange::ctState && !isLoading() && SelCount() == 1 &&
            item && item->Selected()) {
            const TDadShellListItem* rec = record(item);
            if (rec && !rec->parentEntry)
                m_shellLink->ItemSelected(this, FolderIdList(), rec->idList);
        }
        if (OnChange)
            OnChange(view, item, change);
    };
    ui::TListView::OnDeletion = [this](ui::TListView*, TListItem* item) {
        forgetDropItem(item);
        delete record(item);
        item->setData(nullptr);
    };
    ui::TListView::OnColumnClick = [this](ui::TListView* view, ui::TListColumn* column) {
        for (int i = 0; i < Columns().Count(); ++i) {
            if (Columns()[i] == column)
                setSortColumnByClick(i);
        }
        if (OnColumnClick)
            OnColumnClick(view, column);
    };
    // Dragging or resizing a column drops nothing here, but the arrows are put back all the same.
    ui::TListView::OnColumnsChanged = [this](ui::TListView*) { UpdateSortArrows(); };
    ui::TListView::OnCustomDrawItem = [this](ui::TListView* view, TListItem* item, QColor& colour) {
        if (const TDadShellListItem* rec = record(item)) {
            if (ColorCompressed() && rec->compressed)
                colour = QColor(0, 0, 255);
            if (ColorEncrypted() && rec->encrypted)
                colour = QColor(0, 128, 0);
        }
        if (OnCustomDrawItem)
            OnCustomDrawItem(view, item, colour);
    };

    // The window exists once construction is done: the browser may use it.
    m_browser.markLoaded();
    m_windowCreated = true;
    if (m_oleDragDrop)
        registerDropTarget();
}

TDadShellList::~TDadShellList() {
    setShellLink(nullptr);
    m_selecting = true; // no late report acts
    clearThumbnailQueue();
    m_refreshTimer.stop();
    m_notifier.Receiver = nullptr;
    revokeDropTarget();
    clearItems();
}

TDadShellListItem* TDadShellList::record(const TListItem* item) {
    return item ? static_cast<TDadShellListItem*>(item->Data()) : nullptr;
}

void TDadShellList::clearItems() {
    // A drag over the list goes on into the new items.
    if (m_itemDropTarget)
        m_itemDropTarget->DragLeave();
    forgetDropItem(m_dropTargetItem);
    forgetDropItem(m_refusedItem);
    // The records are freed after the items have left, a large folder's on
    // the disposal thread.
    std::vector<std::unique_ptr<TDadShellListItem>> records;
    records.reserve(static_cast<std::size_t>(Items().Count()));
    Items().BeginUpdate();
    for (int i = 0; i < Items().Count(); ++i) {
        TListItem* item = Items()[i];
        records.emplace_back(record(item));
        item->setData(nullptr);
    }
    Items().Clear();
    Items().EndUpdate();
    if (records.size() >= static_cast<std::size_t>(rtl::kBackgroundDisposalThreshold))
        rtl::disposeInBackground(std::move(records));
}

void TDadShellList::Loaded() {
    ui::TListView::Loaded();
    m_browser.Loaded();
    if (Items().Count() == 0 && !NoFillOnStartup()) {
        if (m_storedPath.isEmpty())
            FullRefresh();
        else
            setPath(m_storedPath);
    }
    if (m_useSystemFont) {
        QFont systemFont = font();
        SetIconTitleFont(systemFont);
        setFont(systemFont);
    }
}

// ---- Properties ----------------------------------------------------------

void TDadShellList::setAutomaticRefresh(bool value) {
    m_automaticRefresh = value;
    m_notifier.setEnabled(value);
}

void TDadShellList::setShellLink(TDadShellLink* link) {
    if (link == m_shellLink)
        return;
    if (m_shellLink)
        m_shellLink->RemoveControl(this);
    m_shellLink = link;
    if (m_shellLink)
        m_shellLink->AddControl(this);
}

void TDadShellList::setBackgroundImage(const QImage& image) {
    m_backgroundImage = image;
    applyBackgroundImage();
}

void TDadShellList::setBackgroundImageStyle(TDadBackgroundImageStyle style) {
    m_backgroundImageStyle = style;
    applyBackgroundImage();
}

void TDadShellList::applyBackgroundImage() {
    // The image goes to the view as it is; no file is written for it.
    if (m_backgroundImage.width() <= 0) {
        ui::TListView::setBackgroundImage(QImage(), ui::TBackgroundImagePlacement::Tiled);
        setTextBackgroundTransparent(false);
        return;
    }
    setTextBackgroundTransparent(true);
    const ui::TBackgroundImagePlacement placement =
        m_backgroundImageStyle == bisLeftTop       ? ui::TBackgroundImagePlacement::LeftTop
        : m_backgroundImageStyle == bisRightBottom ? ui::TBackgroundImagePlacement::RightBottom
                                                   : ui::TBackgroundImagePlacement::Tiled;
    ui::TListView::setBackgroundImage(m_backgroundImage, placement);
}

void TDadShellList::setDetails(bool value) {
    if (m_details == value)
        return;
    m_details = value;
    FullRefresh();
}

void TDadShellList::setFileSystemOnly(bool value) {
    m_browser.setFileSystemOnly(value);
    FullRefresh();
}

void TDadShellList::setFilter(const QString& value) {
    if (value == m_browser.Filter())
        return;
    m_browser.setFilter(value);
    FullRefresh();
}

QString TDadShellList::Path() {
    if (isLoading())
        return m_storedPath;
    return m_browser.Folder();
}

void TDadShellList::setPath(const QString& path) {
    if (isLoading()) {
        m_storedPath = path;
        clearItems();
        return;
    }
    if (!SamePath(path, Path()) || Items().Count() <= 1) {
        m_browser.setFolder(path);
        folderChanged();
        FullRefresh();
    }
}

TDadShellFolder TDadShellList::SpecialFolder() {
    const TDadShellFolder value = m_browser.SpecialFolder();
    if (value == SF_DRIVES && !Path().isEmpty())
        return SF_FILESYSTEMFOLDER;
    return value;
}

void TDadShellList::setSpecialFolder(TDadShellFolder value) {
    if (value != SF_FILESYSTEMFOLDER) {
        m_browser.setSpecialFolder(value);
        m_storedPath.clear();
    }
    folderChanged();
    FullRefresh();
}

void TDadShellList::setShowFolders(bool value) {
    if (m_showFolders == value)
        return;
    m_showFolders = value;
    FullRefresh();
}

void TDadShellList::setShowParentFolder(bool value) {
    if (m_showParentFolder == value)
        return;
    m_showParentFolder = value;
    FullRefresh();
}

void TDadShellList::setOptionWord(std::uint16_t word) {
    if (word == m_options)
        return;
    m_options = word;
    m_browser.setShowErrorMessages(ShowErrorMessages());
    if (!(NoFillOnStartup() && !m_windowCreated))
        FullRefresh();
}

void TDadShellList::setOption(Option o, bool on) {
    setOptionWord(on ? (m_options | o) : (m_options & ~o));
}

void TDadShellList::setThumbnails(bool value) {
    if (m_thumbnails == value)
        return;
    m_thumbnails = value;
    setLargeImages(value ? &m_thumbnailImages : &m_largeImages);
    if (value)
        ui::TListView::setViewStyle(ui::TViewStyle::vsIcon);
    FullRefresh();
}

void TDadShellList::setThumbnailSize(int width, int height) {
    clearThumbnailQueue();
    m_thumbnailImages.setSize(width, height);
    for (int i = 0; i < Items().Count(); ++i)
        Items()[i]->setImageIndex(-1);
}

void TDadShellList::setViewStyle(ui::TViewStyle style) {
    ui::TListView::setViewStyle(style);
    if (!isLoading())
        UpdateSortArrows();
    if (!isLoading() || style != ui::TViewStyle::vsIcon) {
        if (m_thumbnails) {
            m_thumbnails = false;
            setLargeImages(&m_largeImages);
        }
    }
    if (m_windowCreated && !isLoading())
        FullRefresh();
}

void TDadShellList::setShowOverlayIcons(bool value) {
    if (m_showOverlayIcons == value)
        return;
    m_showOverlayIcons = value;
    FullRefresh();
}

// ---- Filling -------------------------------------------------------------

bool TDadShellList::admitted() {
    if (!ShowHidden() && m_browser.IsHidden())
        return false;
    if (!ShowNethood()) {
        const TDadShellFolder special = m_browser.ObjectSpecialFolder();
        if (special == SF_NETHOOD || special == SF_NETWORK)
            return false;
    }
    if (!ShowRecycleBin()) {
        if (m_browser.ObjectSpecialFolder() == SF_BITBUCKET)
            return false;
        if (m_browser.IsHidden() && m_browser.GetObjectName().left(6).compare(
                                        QStringLiteral("RECYCL"), Qt::CaseInsensitive) == 0)
            return false;
    }
    return ShowFiles() || m_browser.IsFolder();
}

void TDadShellList::AddShellItem(bool details) {
    if ((!m_showFolders && m_browser.IsFolder()) || !admitted())
        return;
    TListItem* item = Items().Add();
    item->setImageIndex(-1);
    auto* rec = new TDadShellListItem;
    rec->idList = m_browser.GetObjectIDList();
    item->setData(rec);
    updateCheckState(item, *rec);
    // A single item's display name comes from its id list when asked; any
    // other keeps the browser's name.
    if (!shellns::isSingleSoundItem(rec->idList))
        item->setCaption(m_browser.DisplayName());
    if (OnAddItem) {
        if (details)
            item->setSubItems(detailTexts());
        bool canAdd = true;
        OnAddItem(this, item, canAdd);
        if (!canAdd)
            item->Delete();
    }
}

void TDadShellList::AddParentFolderItem(const QString& caption) {
    if (m_browser.SpecialFolder() == SF_DESKTOP)
        return;
    TListItem* item = Items().Add();
    item->setCaption(caption.isEmpty() ? QStringLiteral(" .. ") : caption);
    item->setImageIndex(-1);
    item->setOverlayIndex(-1);
    item->setStateIndex(1);
    auto* rec = new TDadShellListItem;
    rec->parentEntry = true;
    item->setData(rec);
}

void TDadShellList::CompleteItem(TListItem* item) {
    TDadShellListItem* rec = record(item);
    if (!rec)
        return;
    m_browser.SetObjectIDList(rec->idList);
    // A single item's details come from the sub-item source when asked.
    if (m_details && !rec->parentEntry && !shellns::isSingleSoundItem(rec->idList) &&
        item->SubItems().isEmpty())
        item->setSubItems(detailTexts());
    if (!(ViewStyle() == ui::TViewStyle::vsIcon && m_thumbnails)) {
        // The parent entry shows an ordinary folder: the temporary folder's icon.
        item->setImageIndex(rec->parentEntry ? FolderIconIndex(false)
                                             : m_browser.SystemImageIndex());
    } else {
        completeThumbnail(item, *rec);
    }
    if (!rec->parentEntry && m_showOverlayIcons) {
        // Everything is read first: a state change reports at once, and a handler
        // may point the browser at another item.
        int overlay;
        bool hidden;
        {
            kernel::ErrorModeScope errorMode(kernel::SEM_FAILCRITICALERRORS);
            overlay = m_browser.OverlayIndex();
            hidden = m_browser.IsHidden();
            rec->compressed =
                ColorCompressed() && m_browser.HasAttributes(shellns::SFGAO_COMPRESSED);
            rec->encrypted = ColorEncrypted() && m_browser.HasAttributes(shellns::SFGAO_ENCRYPTED);
        }
        item->setOverlayIndex(overlay);
        item->setCut(hidden);
    }
}

// The item shows its large icon framed at once; the picture follows from the
// thumbnail pool. The browser's current object is the item's.
void TDadShellList::completeThumbnail(TListItem* item, const TDadShellListItem& rec) {
    const int icon = rec.parentEntry ? FolderIconIndex(false) : m_browser.SystemImageIndex();
    const int index = m_thumbnailImages.Add(QPixmap::fromImage(CenteredIconBitmap(
        &m_largeImages, m_thumbnailImages.Height(), m_thumbnailImages.Width(), icon)));
    item->setImageIndex(index);
    work::TWorkerThreadPool* pool = work::ThumbnailPool();
    if (rec.parentEntry || !pool)
        return;
    pool->AddWorkItem(com::makeCom<work::TThumbnailWorkItem>(
        m_browser.AbsoluteObjectIDList(), this, index, m_thumbnailImages.Width(),
        m_thumbnailImages.Height(), static_cast<work::TOwner>(this)));
}

void TDadShellList::clearThumbnailQueue() {
    if (work::TWorkerThreadPool* pool = work::ThumbnailPool())
        pool->ClearQueue(static_cast<work::TOwner>(this));
}

void TDadShellList::SetThumbnail(const QImage& bitmap, int imageIndex) {
    if (bitmap.isNull() || imageIndex < 0 || imageIndex >= m_thumbnailImages.Count())
        return;
    const QSize size = m_thumbnailImages.size();
    QImage framed(size, QImage::Format_ARGB32_Premultiplied);
    framed.fill(Qt::white);
    QPainter painter(&framed);
    const QImage picture = bitmap.width() > size.width() || bitmap.height() > size.height()
                               ? bitmap.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                               : bitmap;
    painter.drawImage((size.width() - picture.width()) / 2, (size.height() - picture.height()) / 2,
                      picture);
    painter.setPen(QColor(0xC0, 0xC0, 0xC0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(0, 0, size.width() - 1, size.height() - 1);
    painter.end();
    if (m_thumbnailImages.Replace(imageIndex, QPixmap::fromImage(framed)))
        ImagesChanged();
}

QStringList TDadShellList::detailTexts() {
    QStringList texts;
    for (int column = 1;
         column < m_shellColumnCount && column < static_cast<int>(m_columnMap.size()); ++column)
        texts.append(m_browser.GetDetailsText(m_columnMap[column], false));
    return texts;
}

// The folder gives column widths in characters of 7 pixels, a measure made for
// a small 8-point font; with the fonts of this desktop a date or a large size
// would be cut. A character here is what the pane's own font needs: its
// average width, with the slack those 7 pixels had over that small font's.
int TDadShellList::columnCharacterWidth() const {
    const QFontMetrics metrics(font());
    const int average =
        std::max({metrics.averageCharWidth(), metrics.horizontalAdvance(QLatin1Char('0')), 1});
    return std::max(kFolderPixelsPerCharacter, (average * 7 + 4) / 5);
}

void TDadShellList::CreateColumns() {
    Columns().BeginUpdate();
    if (m_keepsLayout) {
        for (int i = 0; i < Columns().Count() && i < static_cast<int>(m_savedWidths.size()); ++i)
            m_savedWidths[i] = Columns()[i]->Width;
    }
    m_keepsLayout = m_browser.IsFileFolder();
    Columns().Clear();
    m_columnMap.clear();
    int shellColumn = 0;
    QString caption = m_browser.GetDetailsText(0, true);
    while (true) {
        rtl::TAlignment alignment;
        int width;
        m_browser.GetColumnInfo(shellColumn, alignment, width);
        width = width / kFolderPixelsPerCharacter * columnCharacterWidth();
        if (width > 0) {
            const int position = Columns().Count();
            ui::TListColumn* column = Columns().Add();
            column->Caption = caption;
            column->Alignment = alignment;
            const bool saved = m_keepsLayout && position <= 254 && m_savedWidths[position] >= 1;
            column->Width = saved ? m_savedWidths[position] : width;
            m_columnMap.push_back(shellColumn);
        }
        if (!m_details)
            break;
        caption = m_browser.GetDetailsText(++shellColumn, true);
        if (caption.isEmpty())
            break;
    }
    Columns().EndUpdate();
    m_shellColumnCount = Columns().Count();
    if (OnCreateColumns)
        OnCreateColumns(this);
}

// ---- Sorting ---------------------------------------------------------------

void TDadShellList::setSortColumnByClick(int column) {
    m_sorter.setDescending(column == m_sortColumn && !m_sorter.descending());
    m_sortColumn = column;
    SortItems();
    UpdateSortArrows();
}

void TDadShellList::UpdateSortArrows() {
    for (int i = 0; i < Columns().Count(); ++i) {
        ui::TListColumn* column = Columns()[i];
        column->HeaderBitmap =
            i == m_sortColumn ? (m_sorter.descending() ? m_downArrow : m_upArrow) : QPixmap();
        column->BitmapOnRight = true;
    }
    Columns().Changed();
}

int TDadShellList::compareItems(TListItem* a, TListItem* b, bool folderCompare, int shellColumn) {
    const TDadShellListItem* ra = record(a);
    const TDadShellListItem* rb = record(b);
    if (ra && ra->parentEntry)
        return -1;
    if (rb && rb->parentEntry)
        return 1;
    if (folderCompare) {
        shellns::IShellFolder* folder = m_browser.folderInterface();
        if (!folder || !ra || !rb)
            return 0;
        const com::HRESULT hr = folder->CompareIDs(shellColumn, ra->idList, rb->idList);
        return com::SUCCEEDED(hr) ? shellns::compareOrder(hr) * m_sorter.sign() : 0;
    }
    QString textA, textB;
    if (m_sortColumn == 0) {
        textA = a->Caption();
        textB = b->Caption();
    } else {
        const int sub = m_sortColumn - 1;
        const auto textOf = [this, sub](TListItem* item) {
            QStringList texts = item->SubItems();
            if (texts.isEmpty()) {
                CompleteItem(item);
                texts = item->SubItems();
            }
            return texts.value(sub);
        };
        textA = textOf(a);
        textB = textOf(b);
    }
    int result = m_sorter.compareTexts(textA, textB);
    if (OnCompare)
        OnCompare(this, a, b, m_sorter.sign(), result);
    return result;
}

void TDadShellList::SortItems() {
    if (m_sortColumn >= Columns().Count())
        m_sortColumn = 0;
    // Each drive's total and free space is read once for the whole sort: a
    // figure changing between two comparisons would break the order.
    const shellns::DriveFiguresScope driveFigures;
    const bool folderCompare = m_sortColumn < m_shellColumnCount && !OnCompare;
    const int shellColumn = m_sortColumn < static_cast<int>(m_columnMap.size())
                                ? m_columnMap[m_sortColumn]
                                : m_sortColumn;
    if (folderCompare) {
        std::vector<TListItem*> items(static_cast<std::size_t>(Items().Count()));
        for (int i = 0; i < Items().Count(); ++i)
            items[static_cast<std::size_t>(i)] = Items()[i];
        const auto order = m_sorter.orderByKeys(items, shellColumn);
        if (order && ReorderItems(*order))
            return;
    }
    CustomSort(
        [this, folderCompare, shellColumn](TListItem* a, TListItem* b, std::intptr_t) {
            return compareItems(a, b, folderCompare, shellColumn);
        },
        0);
}

void TDadShellList::FullRefresh() {
    if (isLoading() || !isEnabled())
        return;
    rtl::BusyCursor busy;
    // No report acts on the items being replaced, and no thumbnail of the old
    // folder arrives in the new one.
    m_notifier.setEnabled(false);
    clearThumbnailQueue();
    if (OnBeforeFullRefresh)
        OnBeforeFullRefresh(this);
    const QStringList selected = SelectedFiles().strings();
    const QScopedValueRollback refreshing(m_fullRefreshing, true);
    // Whatever happens, the notifier follows AutomaticRefresh again afterwards.
    const auto enableNotifier = qScopeGuard([this] { m_notifier.setEnabled(m_automaticRefresh); });
    {
        Items().BeginUpdate();
        const auto endUpdate = qScopeGuard([this] { Items().EndUpdate(); });
        // The new enumeration opens first: a large folder is read ahead while
        // the old items are freed.
        if (m_browser.folderIdListView().data()) {
            m_browser.SetFolderIDList(m_browser.folderIdListView());
            m_browser.StartEnumeration();
        }
        clearItems();
        m_folderIdList.reset();
        m_thumbnailImages.Clear();
        CreateColumns();
        while (m_browser.NextObject())
            AddShellItem(m_details);
        if (m_showParentFolder && allowsGoingUp())
            AddParentFolderItem();
        SortItems();
        UpdateSortArrows();
    }
    m_selectedNames.Clear();
    m_selectedNames.AddStrings(selected);
    if (OnPopulated)
        OnPopulated(this);
    if (OnPathChanged)
        OnPathChanged(this);
    if (m_automaticRefresh)
        m_notifier.WatchFolder(FolderIdList());
}

// ---- Automatic refresh and operation reports ------------------------------

namespace {
// Now as the folder browser gives last-write times: days since 30.12.1899,
// in UTC like the file times themselves.
double nowInDays() {
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    return static_cast<double>(epoch.msecsTo(QDateTime::currentDateTimeUtc())) / 86400000.0;
}

bool sameBytes(IdListSpan a, IdListSpan b) {
    const std::size_t size = IDListSize(a);
    return size == IDListSize(b) && std::memcmp(a.data(), b.data(), size) == 0;
}

bool isDirectory(const QString& path) {
    const kernel::DWORD attributes = kernel::GetFileAttributesW(path);
    return attributes != kernel::INVALID_FILE_ATTRIBUTES &&
           (attributes & kernel::FILE_ATTRIBUTE_DIRECTORY);
}

bool isFile(const QString& path) {
    const kernel::DWORD attributes = kernel::GetFileAttributesW(path);
    return attributes != kernel::INVALID_FILE_ATTRIBUTES &&
           !(attributes & kernel::FILE_ATTRIBUTE_DIRECTORY);
}
} // namespace

void TDadShellList::completeAgain(TListItem* item) {
    item->setSubItems({});
    item->setImageIndex(-1);
    CompleteItem(item);
}

void TDadShellList::Refresh() {
    if (isLoading() || !isEnabled() || m_fullRefreshing)
        return;
    // Each enumerated object is looked for among all items: beyond 300 items
    // reading the folder again is cheaper. An edit in progress would be lost.
    if (Items().Count() > 300 && !IsEditing()) {
        FullRefresh();
        return;
    }
    for (int i = 0; i < Items().Count(); ++i) {
        TDadShellListItem* rec = record(Items()[i]);
        if (rec && !rec->parentEntry)
            rec->seen = 0;
    }
    QStringList vanished;
    {
        Items().BeginUpdate();
        const auto endUpdate = qScopeGuard([this] { Items().EndUpdate(); });
        // Completing an item points the browser at it: done after the enumeration.
        std::vector<TListItem*> changed;
        const double now = m_thumbnails ? nowInDays() : 0;
        if (m_browser.folderIdListView().data())
            m_browser.SetFolderIDList(m_browser.folderIdListView()); // a new enumeration
        while (m_browser.NextObject()) {
            if ((!m_showFolders && m_browser.IsFolder()) || !admitted())
                continue;
            IdList id = m_browser.GetObjectIDList();
            const int index = FindItemByIdList(id);
            if (index < 0) {
                AddShellItem(m_details);
                continue;
            }
            TListItem* item = Items()[index];
            TDadShellListItem* rec = record(item);
            rec->seen = 1;
            if (!sameBytes(rec->idList, id)) {
                // The same object with another size, date or attributes: the
                // item takes its new id list, so texts and icon are made anew.
                rec->idList = std::move(id);
                rec->nameRanked = false;
                rec->path.reset();
                if (!shellns::isSingleSoundItem(rec->idList))
                    item->setCaption(m_browser.DisplayName());
                changed.push_back(item);
            } else if (m_thumbnails && std::abs(now - m_browser.ObjectLastWriteTime()) <= 0.0002) {
                // Written in the last 17.28 s: its thumbnail may show an older state.
                changed.push_back(item);
            }
        }
        for (TListItem* item : changed)
            completeAgain(item);

        for (int i = 0; i < Items().Count();) {
            TListItem* item = Items()[i];
            const TDadShellListItem* rec = record(item);
            if (!rec || rec->parentEntry) {
                ++i;
                continue;
            }
            updateCheckState(item, *rec);
            if (rec->seen) {
                ++i;
                continue;
            }
            if (item->Cut())
                vanished.append(Path() + item->Caption());
            item->Delete();
        }
    }
    if (!vanished.isEmpty())
        ReportOperation(opLeaveFolder | opCutVanished, vanished, QString());
}

void TDadShellList::restartRefreshTimer() {
    m_refreshTimer.stop();
    m_refreshTimer.start();
}

void TDadShellList::changeReported(TNotificationEvent event, IdListSpan item) {
    if (m_selecting)
        return;
    switch (event) {
    case neFileDelete:
    case neFolderDelete:
        // The watch reports its own folder (or what held it) gone with the
        // folder's own id list: the timer finds out what is shown instead.
        if (IDListItemCount(item) <= IDListItemCount(FolderIdList())) {
            restartRefreshTimer();
        } else if (const int index = FindItemByIdList(LastIDListItem(item)); index >= 0) {
            Items()[index]->Delete();
        }
        break;
    case neDriveRemove:
    case neMediaRemove:
    case neNetShare:
    case neNetUnShare:
        m_refreshTimer.stop();
        FullRefresh();
        break;
    default:
        restartRefreshTimer();
        break;
    }
}

void TDadShellList::refreshTimerFired() {
    m_refreshTimer.stop();
    const QString path = Path();
    if (SpecialFolder() != SF_FILESYSTEMFOLDER || path.isEmpty() || isDirectory(path)) {
        Refresh();
        return;
    }
    // An archive shown as a folder is a file.
    if (isFile(path.endsWith(QLatin1Char('\\')) ? path.chopped(1) : path)) {
        Refresh();
        return;
    }
    setSpecialFolder(SF_DRIVES);
}

void TDadShellList::ReportOperation(TDadShellOperations code, QStringList names,
                                    const QString& destination) {
    if (code & opRemoveSelected) {
        Items().BeginUpdate();
        const auto endUpdate = qScopeGuard([this] { Items().EndUpdate(); });
        for (int i = Items().Count() - 1; i >= 0; --i) {
            TListItem* item = Items()[i];
            const TDadShellListItem* rec = record(item);
            // The parent entry was never part of the operation.
            if (item->Selected() && !(rec && rec->parentEntry))
                item->Delete();
        }
    }
    if (!names.isEmpty() && OnOperation)
        OnOperation(this, code, names, destination);
    names.clear();
    if ((code & kLinkRefreshOperations) && m_shellLink)
        m_shellLink->RefreshOthers(this);
}

// ---- Selection by names --------------------------------------------------

// The walks over every item's name touch the item, its record and its id
// list, which lie scattered over the heap: each is fetched some items ahead.
void TDadShellList::fetchAheadForNames(int index) {
    const int count = Items().Count();
    if (index + 24 < count)
        __builtin_prefetch(Items()[index + 24]);
    if (index + 12 < count)
        __builtin_prefetch(record(Items()[index + 12]));
    if (index + 4 < count) {
        if (const TDadShellListItem* rec = record(Items()[index + 4]); rec && rec->idList)
            __builtin_prefetch(rec->idList.data());
    }
}

rtl::TStringList& TDadShellList::SelectedFiles() {
    if (m_selectedNames.isEmpty() && SelCount() > 0) {
        QStringList& names = m_selectedNames.silentStrings();
        names.reserve(SelCount());
        for (int i = 0; i < Items().Count(); ++i) {
            fetchAheadForNames(i);
            TListItem* item = Items()[i];
            if (!item->Selected())
                continue;
            const QString name = selectionName(item);
            if (!name.isEmpty())
                names.append(name);
        }
    }
    return m_selectedNames;
}

// The name of an item as the selection keeps it (see SelectedFiles).
QString TDadShellList::selectionName(ui::TListItem* item) {
    const TDadShellListItem* rec = record(item);
    if (!rec || rec->parentEntry || !rec->idList)
        return {};
    // A file item names itself: its host name, as the browser's object name
    // would give it, without pointing the browser at it (a refresh asks this
    // of every item twice).
    if (shellns::isSingleSoundItem(rec->idList)) {
        if (const std::optional<shellns::FileItemData> file = shellns::decodeFileItem(rec->idList))
            return kernel::hostNameToWide(file->hostName).left(kernel::MAX_PATH);
    }
    m_browser.SetObjectIDList(rec->idList);
    QString name = m_browser.GetObjectName();
    return name.isEmpty() ? m_browser.DisplayName() : name;
}

// selectionName(item) == name, for a plain file name without making the name.
bool TDadShellList::selectionNameIs(ui::TListItem* item, const QString& name) {
    const TDadShellListItem* rec = record(item);
    if (rec && !rec->parentEntry && rec->idList && shellns::isSingleSoundItem(rec->idList)) {
        if (const std::optional<shellns::FileItemData> file = shellns::decodeFileItem(rec->idList);
            file && file->hostName.size() <= kernel::MAX_PATH &&
            kernel::isPlainHostName(file->hostName))
            return name == QLatin1StringView(file->hostName.data(), file->hostName.size());
    }
    const QString own = selectionName(item);
    return !own.isEmpty() && own == name;
}

void TDadShellList::selectByNames() {
    if (m_selecting)
        return;
    const QScopedValueRollback selecting(m_selecting, true);
    ClearSelection();
    if (m_selectedNames.isEmpty())
        return;
    // After a refresh the names mostly come in the items' own order (the same
    // sort made both): one walk takes every item whose name is the next one.
    // The other names are looked for through an index of the items passed
    // over, made in the same walk, so that re-selecting many names stays
    // linear. A name that is an item's exact name is that item; one that
    // matches an item only ignoring case is resolved by the folder, as the
    // name may be spelt differently from the item it names; one that matches
    // no item at all is gone.
    const QStringList names = m_selectedNames.strings(); // shared, not copied
    qsizetype inOrder = 0;
    TListItem* last = nullptr;
    QHash<QString, TListItem*> exact;
    {
        Items().BeginUpdate();
        const auto endUpdate = qScopeGuard([this] { Items().EndUpdate(); });
        for (int i = 0; i < Items().Count(); ++i) {
            fetchAheadForNames(i);
            TListItem* item = Items()[i];
            if (inOrder < names.size() && selectionNameIs(item, names[inOrder])) {
                ++inOrder;
                item->setSelected(true);
                last = item;
            } else if (QString name = selectionName(item); !name.isEmpty()) {
                exact.insert(std::move(name), item);
            }
        }
    }
    // The names ignoring case, made only when a name is not found as it is.
    QSet<QString> folded;
    const auto matchesIgnoringCase = [&](const QString& name) {
        if (folded.isEmpty()) {
            folded.reserve(exact.size());
            for (auto it = exact.cbegin(); it != exact.cend(); ++it)
                folded.insert(it.key().toCaseFolded());
        }
        return folded.contains(name.toCaseFolded());
    };
    if (inOrder < names.size()) {
        Items().BeginUpdate();
        const auto endUpdate = qScopeGuard([this] { Items().EndUpdate(); });
        for (const QString& name : names.mid(inOrder)) {
            if (TListItem* item = exact.value(name)) {
                item->setSelected(true);
                last = item;
                continue;
            }
            if (!matchesIgnoringCase(name))
                continue;
            try {
                m_browser.setObjectName(name);
            } catch (const EShellBrowserError&) {
                continue; // renamed or gone since: not selected
            }
            const int index = FindItemByIdList(m_browser.GetObjectIDList());
            if (index >= 0) {
                Items()[index]->setSelected(true);
                last = Items()[index];
            }
        }
    }
    // The last item found is the focused one, in view.
    if (last) {
        last->setFocused(true);
        last->MakeVisible(false);
    }
    // Names that matched no item (renamed or gone) must not stay in the list:
    // it is made again from the items that are selected when next asked.
    m_selectedNames.silentStrings().clear();
}

int TDadShellList::FindItemByIdList(IdListSpan item) {
    shellns::IShellFolder* folder = m_browser.folderInterface();
    if (!folder || !item.data())
        return -1;
    for (int i = 0; i < Items().Count(); ++i) {
        const TDadShellListItem* rec = record(Items()[i]);
        if (!rec || !rec->idList)
            continue;
        const com::HRESULT hr = folder->CompareIDs(0, rec->idList, item);
        if (com::SUCCEEDED(hr) && shellns::compareOrder(hr) == 0)
            return i;
    }
    return -1;
}

int TDadShellList::SelectByIdList(IdListSpan item) {
    const int index = FindItemByIdList(item);
    if (index >= 0) {
        TListItem* found = Items()[index];
        found->setSelected(true);
        found->setFocused(true);
        found->MakeVisible(false);
    }
    return index;
}

void TDadShellList::SelectAll() {
    Items().BeginUpdate();
    for (int i = 0; i < Items().Count(); ++i) {
        const TDadShellListItem* rec = record(Items()[i]);
        if (!rec || !rec->parentEntry)
            Items()[i]->setSelected(true);
    }
    Items().EndUpdate();
    setFocus();
}

// ---- Navigation ----------------------------------------------------------

void TDadShellList::folderChanged() {
    ClearSelection();
    if (m_shellLink && !isLoading()) {
        // The cached folder id list is the old folder's until the next full refresh.
        m_folderIdList.reset();
        m_shellLink->FolderChanged(this, FolderIdList());
    }
}

bool TDadShellList::GoUp() {
    m_browser.GoToParent();
    folderChanged();
    FullRefresh();
    return true;
}

void TDadShellList::ChangeFolder(IdListSpan folder) {
    // A folder that cannot be shown leaves an empty list, not the old folder's items.
    auto clearOnFailure = qScopeGuard([this] { clearItems(); });
    m_browser.SetFolderIDList(folder);
    ClearSelection();
    FullRefresh();
    clearOnFailure.dismiss();
}

int TDadShellList::ChangeFolderAndSelect(IdListSpan folder, IdListSpan item) {
    ChangeFolder(folder);
    return SelectByIdList(item);
}

QString TDadShellList::ItemPath(TListItem* item) {
    TDadShellListItem* rec = record(item);
    if (!rec)
        return {};
    if (!rec->path)
        rec->path =
            std::make_unique<QString>(IDListToPath(ConcatIDLists(FolderIdList(), rec->idList)));
    return *rec->path;
}

IdListSpan TDadShellList::FolderIdList() {
    if (!m_folderIdList)
        m_folderIdList = m_browser.GetFolderIDList();
    return m_folderIdList;
}

bool TDadShellList::CreateNewFolder(QString name, bool edit) {
    if (name.isEmpty())
        name = QStringLiteral("New Folder");
    // A virtual folder (the computer, the trash) has no place for a folder; a
    // name taken relative to the process's current folder would land elsewhere.
    const QString folder = Path();
    if (folder.isEmpty()) {
        kernel::SetLastError(kernel::ERROR_PATH_NOT_FOUND);
        return false;
    }
    const QString made = folder + name;
    const bool created = ForceDirectories(made);
    // Told whether or not it worked: the watchers look for themselves.
    changes::SHChangeNotify(changes::SHCNE_MKDIR, changes::SHCNF_PATHW, &made, nullptr);
    if (edit) {
        Refresh();
        if (TListItem* item = FindCaption(0, name, false, true, false)) {
            ClearSelection();
            item->setSelected(true);
            item->setFocused(true);
            item->MakeVisible(false);
            item->EditCaption();
        }
    }
    return created;
}
