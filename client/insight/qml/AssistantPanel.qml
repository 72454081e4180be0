pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Tavel.Ui
import Tavel.Insight

// The assistant's conversation: the panel with its messages (or the suggestions while it is
// empty), and the question input below it. What happens on each action is the controller's.
ColumnLayout {
    id: panel

    required property AssistantController assistant

    spacing: 12

    function send() {
        if (!panel.assistant.canSend(question.text))
            return;
        const text = question.text;
        question.text = "";
        panel.assistant.ask(text);
    }

    Card {
        Layout.fillWidth: true
        Layout.fillHeight: true
        padding: "none"

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                Layout.margins: 16
                spacing: 10

                LineIcon {
                    name: "chat"
                    color: Theme.accent
                    implicitWidth: 20
                    implicitHeight: 20
                }

                Text {
                    text: qsTr("Tavel AI - Business Intelligence")
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontLarge
                    font.weight: Font.DemiBold
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }

                ToneBadge {
                    text: qsTr("Read-Only")
                    tone: "success"
                }

                Item {
                    Layout.fillWidth: true
                }

                // A positioner, not the layout: the Clear button comes and goes with the messages.
                Row {
                    spacing: 8

                    Button {
                        objectName: "chatHistory"
                        text: panel.assistant.historyLoading ? qsTr("Loading...") : qsTr("History")
                        tooltip: qsTr("Load previous conversations")
                        icon: "history"
                        size: "sm"
                        variant: "secondary"
                        disabled: !panel.assistant.historyEnabled
                        onClicked: panel.assistant.loadHistory()
                    }

                    Button {
                        objectName: "chatClear"
                        visible: messages.count > 0
                        text: qsTr("Clear")
                        tooltip: qsTr("Clear chat")
                        icon: "trash"
                        size: "sm"
                        variant: "secondary"
                        onClicked: panel.assistant.clear()
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: Theme.border
            }

            // Empty conversation: the suggestions.
            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.margins: 24
                visible: messages.count === 0 && !panel.assistant.thinking
                spacing: 16

                Item {
                    Layout.fillHeight: true
                }

                LineIcon {
                    Layout.alignment: Qt.AlignHCenter
                    name: "chat"
                    color: Theme.textMuted
                    implicitWidth: 40
                    implicitHeight: 40
                }

                Text {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: qsTr("Ask me anything about your business performance")
                    textFormat: Text.PlainText
                    color: Theme.textSecondary
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontLarge
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }

                Flow {
                    Layout.fillWidth: true
                    Layout.maximumWidth: 760
                    Layout.alignment: Qt.AlignHCenter
                    spacing: 8

                    Repeater {
                        model: panel.assistant.suggestions

                        Button {
                            required property string modelData

                            text: modelData
                            size: "sm"
                            variant: "secondary"
                            onClicked: panel.assistant.ask(modelData)
                        }
                    }
                }

                Item {
                    Layout.fillHeight: true
                }
            }

            ListView {
                id: messages

                objectName: "chatMessages"
                Layout.fillWidth: true
                Layout.fillHeight: true
                visible: count > 0 || panel.assistant.thinking
                clip: true
                spacing: 12
                topMargin: 16
                bottomMargin: 16
                leftMargin: 16
                rightMargin: 16
                model: panel.assistant.messages
                boundsBehavior: Flickable.StopAtBounds
                Accessible.role: Accessible.List
                Accessible.name: qsTr("Conversation")

                onCountChanged: toEnd.restart()

                // After every change the newest message shows; once the view has laid it out.
                Timer {
                    id: toEnd

                    interval: 0
                    onTriggered: messages.positionViewAtEnd()
                }

                delegate: Item {
                    id: entry

                    required property string role
                    required property string content
                    required property string time
                    required property string confidence
                    required property string confidenceTone
                    required property bool isRefusal
                    required property string reasoning
                    required property bool hasReasoning
                    required property var alternatives
                    readonly property bool mine: role === "user"
                    property bool reasoningOpen: false

                    width: ListView.view.width - 32
                    implicitHeight: column.implicitHeight

                    Column {
                        id: column

                        width: Math.min(entry.width * 0.8, Math.max(bubbleText.implicitWidth + 28, 240))
                        anchors.right: entry.mine ? parent.right : undefined
                        anchors.left: entry.mine ? undefined : parent.left
                        spacing: 6

                        Rectangle {
                            width: parent.width
                            implicitHeight: bubbleText.implicitHeight + 20
                            radius: 10
                            color: entry.mine ? Theme.accent : (entry.isRefusal ? Theme.warningBg : Theme.bg)
                            border.color: entry.mine ? Theme.accent : (entry.isRefusal ? Theme.warning : Theme.border)

                            Text {
                                id: bubbleText

                                anchors.fill: parent
                                anchors.margins: 10
                                text: entry.content
                                textFormat: Text.PlainText
                                color: entry.mine ? Theme.white : Theme.text
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontBase
                                wrapMode: Text.Wrap
                                Accessible.role: Accessible.StaticText
                                Accessible.name: (entry.mine ? qsTr("You: ") : qsTr("Tavel AI: ")) + text
                            }
                        }

                        Row {
                            spacing: 8
                            visible: !entry.mine
                            layoutDirection: Qt.LeftToRight

                            ToneBadge {
                                visible: entry.confidence !== ""
                                text: entry.confidence + qsTr(" confidence")
                                tone: entry.confidenceTone
                            }

                            Button {
                                visible: entry.hasReasoning
                                text: entry.reasoningOpen ? qsTr("Hide reasoning") : qsTr("Show reasoning")
                                size: "sm"
                                variant: "ghost"
                                onClicked: entry.reasoningOpen = !entry.reasoningOpen
                            }
                        }

                        Text {
                            width: parent.width
                            visible: entry.hasReasoning && entry.reasoningOpen
                            text: entry.reasoning
                            textFormat: Text.PlainText
                            color: Theme.textSecondary
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSmall
                            wrapMode: Text.Wrap
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }

                        Text {
                            visible: entry.alternatives.length > 0
                            text: qsTr("Try asking:")
                            textFormat: Text.PlainText
                            color: Theme.textMuted
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSmall
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }

                        Flow {
                            width: parent.width
                            visible: entry.alternatives.length > 0
                            spacing: 6

                            Repeater {
                                model: entry.alternatives

                                Button {
                                    required property string modelData

                                    text: modelData
                                    size: "sm"
                                    variant: "secondary"
                                    disabled: panel.assistant.thinking
                                    onClicked: panel.assistant.ask(modelData)
                                }
                            }
                        }

                        Text {
                            anchors.right: entry.mine ? parent.right : undefined
                            text: entry.time
                            textFormat: Text.PlainText
                            color: Theme.textMuted
                            font.family: Theme.fontFamily
                            font.pixelSize: 11
                        }
                    }
                }

            }

            // While an answer is on its way, under the conversation where the answer will come.
            // (Not the list's footer: Qt 6.4 cannot create a list's footer in a file whose
            // components are bound to their context.)
            Rectangle {
                Layout.leftMargin: 16
                Layout.bottomMargin: 16
                visible: panel.assistant.thinking
                implicitWidth: thinkingRow.implicitWidth + 24
                implicitHeight: thinkingRow.implicitHeight + 20
                radius: 10
                color: Theme.bg
                border.color: Theme.border
                Accessible.role: Accessible.StaticText
                Accessible.name: qsTr("Thinking...")

                Row {
                    id: thinkingRow

                    anchors.centerIn: parent
                    spacing: 8

                    Spinner {
                        size: 16
                    }

                    Text {
                        text: qsTr("Thinking...")
                        textFormat: Text.PlainText
                        color: Theme.textSecondary
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontBase
                    }
                }
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        Input {
            id: question

            objectName: "chatQuestion"
            Layout.fillWidth: true
            placeholderText: qsTr("Apne business ke baare mein poochho...")
            accessibleName: qsTr("Question")
            enabled: !panel.assistant.thinking
            onAccepted: panel.send()
        }

        Button {
            objectName: "chatSend"
            icon: "send"
            accessibleName: qsTr("Send")
            disabled: !panel.assistant.canSend(question.text) || panel.assistant.thinking
            onClicked: panel.send()
        }
    }
}
