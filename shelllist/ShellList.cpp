#include "shelllist/ShellList.h"

#include "platform/kernel/SystemInfo.h"
#include "platform/rtl/Application.h"
#include "shell/ShellUtils.h"

#include <QApplication>
#include <QStyle>

using ui::TListItem;

namespace {
// A plain icon until the system image list provides the real ones.
QPixmap plainIcon(int size) {
    return QApplication::style()->standardIcon(QStyle::SP_FileIcon).pixmap(size, size);
}
} // namespace

TDadShellList::TDadShellList(QWidget* parent, rtl::TComponent* owner)
    : ui::TListView(parent, owner), m_browser(this) {
    m_browser.setShowErrorMessages(false);
    m_browser.setFileSystemOnly(false);
    m_smallImages.Add(plainIcon(16));
    m_largeImages.Add(plainIcon(32));
    setSmallImages(&m_smallImages);
    setLargeImages(&m_largeImages);
    setMultiSelect(true);
    setAutoArrange(true);
    ui::TListView::setViewStyle(ui::TViewStyle::vsReport);

    m_selectedNames.OnChange = [this] { selectByNames(); };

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
        if (OnChange)
            OnChange(view, item, change);
    };
    ui::TListView::OnDeletion = [](ui::TListView*, TListItem* item) {
        delete record(item);
        item->setData(nullptr);
    };

    // The window exists once construction is done: the browser may use it.
    m_browser.markLoaded();
    m_windowCreated = true;
}

TDadShellList::~TDadShellList() {
    m_selecting = true; // no late report acts
    clearItems();
}

TDadShellListItem* TDadShellList::record(const TListItem* item) {
    return item ? static_cast<TDadShellListItem*>(item->Data()) : nullptr;
}

void TDadShellList::clearItems() {
    Items().BeginUpdate();
    for (int i = 0; i < Items().Count(); ++i) {
        TListItem* item = Items()[i];
        delete record(item);
        item->setData(nullptr);
    }
    Items().Clear();
    Items().EndUpdate();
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
    // The change notifier follows this at once; it plugs in here.
    m_automaticRefresh = value;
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
    m_thumbnailImages.setSize(width, height);
    for (int i = 0; i < Items().Count(); ++i)
        Items()[i]->setImageIndex(-1);
}

void TDadShellList::setViewStyle(ui::TViewStyle style) {
    ui::TListView::setViewStyle(style);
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
        if (m_browser.IsHidden() &&
            m_browser.GetObjectName().left(6).compare(QStringLiteral("RECYCL"), Qt::CaseInsensitive) == 0)
            return false;
    }
    return ShowFiles() || m_browser.IsFolder();
}

void TDadShellList::AddShellItem(bool details) {
    if ((!m_showFolders && m_browser.IsFolder()) || !admitted())
        return;
    TListItem* item = Items().Add();
    item->setCaption(m_browser.DisplayName());
    item->setImageIndex(-1);
    auto* rec = new TDadShellListItem;
    rec->idList = m_browser.GetObjectIDList();
    item->setData(rec);
    if (OnAddItem) {
        if (details) {
            QStringList subItems;
            for (int column = 1; column < Columns().Count(); ++column)
                subItems.append(m_browser.GetDetailsText(column, false));
            item->setSubItems(subItems);
        }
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
    if (m_details && !rec->parentEntry && item->SubItems().isEmpty() && Columns().Count() > 1) {
        QStringList subItems;
        for (int column = 1; column < Columns().Count(); ++column)
            subItems.append(m_browser.GetDetailsText(column, false));
        item->setSubItems(subItems);
    }
    if (!(ViewStyle() == ui::TViewStyle::vsIcon && m_thumbnails))
        item->setImageIndex(rec->parentEntry ? 0 : m_browser.SystemImageIndex());
    if (!rec->parentEntry && m_showOverlayIcons) {
        kernel::ErrorModeScope errorMode(kernel::SEM_FAILCRITICALERRORS);
        item->setOverlayIndex(m_browser.OverlayIndex());
        item->setCut(m_browser.IsHidden());
        rec->compressed = ColorCompressed() && m_browser.HasAttributes(shellns::SFGAO_COMPRESSED);
        rec->encrypted = ColorEncrypted() && m_browser.HasAttributes(shellns::SFGAO_ENCRYPTED);
    }
}

void TDadShellList::CreateColumns() {
    // One name column; the folder's own details columns plug in here.
    Columns().BeginUpdate();
    Columns().Clear();
    ui::TListColumn* name = Columns().Add();
    name->Caption = m_browser.GetDetailsText(0, true);
    if (name->Caption.isEmpty())
        name->Caption = QStringLiteral("Name");
    rtl::TAlignment alignment;
    int width;
    m_browser.GetColumnInfo(0, alignment, width);
    name->Width = width > 0 ? width : 210;
    name->Alignment = alignment;
    Columns().EndUpdate();
    if (OnCreateColumns)
        OnCreateColumns(this);
}

void TDadShellList::FullRefresh() {
    if (isLoading() || !isEnabled())
        return;
    rtl::BusyCursor busy;
    // The change notifier is disabled here and the thumbnail queue of this
    // list cleared, once those exist.
    if (OnBeforeFullRefresh)
        OnBeforeFullRefresh(this);
    m_fullRefreshing = true;
    const QStringList selected = SelectedFiles().strings();
    const auto finish = [this] {
        m_fullRefreshing = false;
        // The notifier's enabled state follows AutomaticRefresh here.
    };
    try {
        Items().BeginUpdate();
        try {
            clearItems();
            m_folderIdList.reset();
            m_thumbnailImages.Clear();
            CreateColumns();
            if (m_browser.folderIdListView().data())
                m_browser.SetFolderIDList(m_browser.folderIdListView()); // a new enumeration
            while (m_browser.NextObject())
                AddShellItem(m_details);
            if (m_showParentFolder)
                AddParentFolderItem();
            // The sort plugs in here.
        } catch (...) {
            Items().EndUpdate();
            throw;
        }
        Items().EndUpdate();

        m_selectedNames.Clear();
        m_selectedNames.AddStrings(selected);
        if (OnPopulated)
            OnPopulated(this);
        if (OnPathChanged)
            OnPathChanged(this);
        // With AutomaticRefresh the notifier watches FolderIdList() from here.
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TDadShellList::Refresh() {
    // Until the incremental refresh exists, a full refresh keeps the same promise:
    // the items match the folder, and the selection stays by name.
    if (!m_fullRefreshing)
        FullRefresh();
}

// ---- Selection by names --------------------------------------------------

rtl::TStringList& TDadShellList::SelectedFiles() {
    if (m_selectedNames.isEmpty() && SelCount() > 0) {
        QStringList& names = m_selectedNames.silentStrings();
        for (int i = 0; i < Items().Count(); ++i) {
            TListItem* item = Items()[i];
            TDadShellListItem* rec = record(item);
            if (!item->Selected() || !rec || rec->parentEntry)
                continue;
            m_browser.SetObjectIDList(rec->idList);
            QString name = m_browser.GetObjectName();
            if (name.isEmpty())
                name = m_browser.DisplayName();
            names.append(name);
        }
    }
    return m_selectedNames;
}

void TDadShellList::selectByNames() {
    if (m_selecting)
        return;
    if (m_selectedNames.isEmpty()) {
        m_selecting = true;
        ClearSelection();
        m_selecting = false;
        return;
    }
    m_selecting = true;
    try {
        ClearSelection();
        for (const QString& name : m_selectedNames.strings()) {
            try {
                m_browser.setObjectName(name);
            } catch (const EShellBrowserError&) {
                continue; // renamed or gone since: not selected
            }
            const IdList item = m_browser.GetObjectIDList();
            SelectByIdList(item);
        }
    } catch (...) {
        m_selecting = false;
        throw;
    }
    m_selecting = false;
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
    // A linked control is handed the new folder here once links exist.
}

bool TDadShellList::GoUp() {
    m_browser.GoToParent();
    folderChanged();
    FullRefresh();
    return true;
}

void TDadShellList::ChangeFolder(IdListSpan folder) {
    try {
        m_browser.SetFolderIDList(folder);
        ClearSelection();
        FullRefresh();
    } catch (...) {
        clearItems();
        throw;
    }
}

int TDadShellList::ChangeFolderAndSelect(IdListSpan folder, IdListSpan item) {
    ChangeFolder(folder);
    return SelectByIdList(item);
}

QString TDadShellList::ItemPath(TListItem* item) {
    TDadShellListItem* rec = record(item);
    if (!rec)
        return {};
    if (rec->path.isEmpty())
        rec->path = IDListToPath(ConcatIDLists(FolderIdList(), rec->idList));
    return rec->path;
}

IdListSpan TDadShellList::FolderIdList() {
    if (!m_folderIdList)
        m_folderIdList = m_browser.GetFolderIDList();
    return m_folderIdList;
}

bool TDadShellList::CreateNewFolder(QString name, bool edit) {
    if (name.isEmpty())
        name = QStringLiteral("New Folder");
    const bool created = ForceDirectories(Path() + name);
    // The shell's change service is told of the new folder here once it exists.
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
